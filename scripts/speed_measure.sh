#!/usr/bin/env bash
# Measures what no timed test should: the window's CPU and memory during an
# animation, with each of SDL's renderers, and whether --speed 100 reaches its
# speed in every real-time host.
#  1. galton, 100 balls, in the window under a virtual X server: the share of
#     one core the process uses over 6 s of the animation, its resident
#     memory and its threads; with SDL's software renderer and with OpenGL
#     (Mesa's software OpenGL where there is no GPU).
#  2. galton, 1499 balls at --speed 100 (299.8 s of delays, so 3.0 s): the
#     run's real time on its timeline (--stats) and wall time in the headless host with
#     --realtime, in the terminal (through script(1), 160x50) and in the
#     window.
# Usage: speed_measure.sh BIN_DIR. A Release build gives the figures that
# count. Needs Xvfb, xdotool and script (util-linux).
set -u
. "$(dirname "$0")/measure_lib.sh"

BIN=$(cd "${1:?usage: speed_measure.sh BIN_DIR}" && pwd)
begin_measuring

start_virtual_display "$work"
unset SDL_VIDEODRIVER

echo "1. galton, 100 balls in the window:"
for renderer in software opengl; do
    SDL_RENDER_DRIVER=$renderer "$BIN/galton" --window --keys '100\n' >/dev/null 2>&1 &
    pid=$!
    sleep 2
    read -r share _ < <(cpu_use $pid 6)
    rss=$(awk '/^VmRSS/ { print $2 }' /proc/$pid/status)
    threads=$(ls /proc/$pid/task | wc -l)
    kill $pid; wait $pid 2>/dev/null
    awk -v r=$renderer -v share="$share" -v rss="$rss" -v th="$threads" \
        'BEGIN { printf "   %-8s %5.1f%% of one core, %d MB resident, %d threads\n", r, share, rss / 1024, th }'
done

# report HOST START_NS STATS_FILE
report() {
    local ms real wall
    ms=$(tr -d '\r' <"$3" | sed -n 's/^program time \([0-9]*\) ms.*/\1/p')
    real=$(tr -d '\r' <"$3" | sed -n 's/^program time .*, real time \([0-9]*\) ms.*/\1/p')
    wall=$((($(now_ns) - $2) / 1000000))
    awk -v h="$1" -v ms="$ms" -v r="$real" -v w="$wall" \
        'BEGIN { printf "   %-9s program time %d ms (of 299800), real time %d ms (%+.2f%% of 2998), wall %d ms (%+.2f%% of 2998)\n", h, ms, r, 100 * (r - 2998) / 2998, w, 100 * (w - 2998) / 2998 }'
}

echo "2. galton, 1499 balls at --speed 100:"
start=$(now_ns)
"$BIN/galton" --headless --realtime --speed 100 --keys '1499\n' --stats >/dev/null 2>"$work/headless.err"
report headless "$start" "$work/headless.err"

start=$(now_ns)
script -qec "stty rows 50 cols 160; '$BIN/galton' --terminal --speed 100 --keys '1499\n' --stats 2>'$work/terminal.err'" /dev/null >/dev/null
report terminal "$start" "$work/terminal.err"

start=$(now_ns)
"$BIN/galton" --window --speed 100 --keys '1499\n' --stats >/dev/null 2>"$work/window.err" &
pid=$!
for _ in $(seq 600); do grep -q "^program time" "$work/window.err" && break; sleep 0.05; done
report window "$start" "$work/window.err"
kill $pid; wait $pid 2>/dev/null
