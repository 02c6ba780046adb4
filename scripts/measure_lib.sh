# What the measuring scripts share (sourced by bash): an X server of their
# own, and what share of one core a process uses over a stretch of its run.

# begin_measuring: a scratch folder in `work`, removed at the end with the
# X server (if one was started) and the process in running_pid (if set).
begin_measuring() {
    work=$(mktemp -d)
    xvfb_pid=
    running_pid=
    trap end_measuring EXIT
}
end_measuring() {
    [ -n "$running_pid" ] && kill "$running_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}

# start_virtual_display WORK: a virtual X server (Xvfb, 1280x1024) in
# DISPLAY, its process in xvfb_pid; WORK is a scratch folder.
start_virtual_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$1/display")"
}

now_ns() { date +%s%N; }

# cpu_ticks PID: user + system time of the process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# cpu_use PID SECONDS: what the process uses over the next SECONDS, printed
# as "PERCENT_OF_ONE_CORE TICKS MEASURED_SECONDS".
cpu_use() {
    local t0 c0 t1 c1
    t0=$(now_ns); c0=$(cpu_ticks "$1")
    sleep "$2"
    t1=$(now_ns); c1=$(cpu_ticks "$1")
    awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" -v ns=$((t1 - t0)) \
        'BEGIN { printf "%.2f %d %.2f\n", 100 * c / hz / (ns / 1e9), c, ns / 1e9 }'
}
