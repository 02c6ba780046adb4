#!/usr/bin/env bash
# Measures the window host in a virtual X server (or on $DISPLAY with
# --here): the CPU it uses while a program waits, and whether pauses keep
# their length.
#  1. hats, 100 trials with 3 friends: its 2000 ms pauses after the successes
#     take nearly all of the run; CPU of the process over 10 s of them.
#  2. hats, 100 trials with 14 friends: no success, the trials are over at
#     once and hats polls KeyPressed for its final key; CPU over 5 s of that.
#  3. galton, 100 balls: 1000 flashes of 20 ms, 20.0 s of delays; the run's
#     real time on its timeline against 20.0 s plus the drawing, which the headless host
#     (virtual time, no waiting) measures on its own.
# Usage: window_measure.sh BIN_DIR [--here]. A Release build gives the
# figures that count.
set -u
. "$(dirname "$0")/measure_lib.sh"

BIN=${1:?usage: window_measure.sh BIN_DIR [--here]}
begin_measuring

if [ "${2:-}" != --here ]; then
    start_virtual_display "$work"
fi
unset SDL_VIDEODRIVER

# cpu_percent PID FROM TO: share of one core used between FROM and TO
# seconds after the start, as a percentage.
cpu_percent() {
    local share ticks seconds
    sleep "$2"
    read -r share ticks seconds < <(cpu_use "$1" "$(($3 - $2))")
    echo "$share% of one core ($ticks ticks in $seconds s)"
}

echo "1. hats, 2000 ms pauses:"
"$BIN/hats" --window --keys 'x100\n3\n' >/dev/null 2>&1 &
pid=$!
echo "   $(cpu_percent $pid 2 12)"
kill $pid; wait $pid 2>/dev/null

echo "2. hats, the final wait (KeyPressed polling):"
"$BIN/hats" --window --keys 'x100\n14\n' >/dev/null 2>&1 &
pid=$!
echo "   $(cpu_percent $pid 3 8)"
kill $pid; wait $pid 2>/dev/null

echo "3. galton, 100 balls:"
start=$(now_ns)
"$BIN/galton" --headless --keys '100\n' >/dev/null
drawing_ms=$((($(now_ns) - start) / 1000000))
"$BIN/galton" --window --keys '100\n' --stats 2>"$work/galton.err" &
pid=$!
# The --stats line is written as the program ends, before the window waits
# to be closed (the title, in UTF-8, is beyond xdotool's --name).
for _ in $(seq 600); do grep -q "^program time" "$work/galton.err" && break; sleep 0.1; done
grep -q "^program time" "$work/galton.err" || echo "   galton did not end"
wid=$(xdotool search --pid "$pid" | head -1)
xdotool windowfocus --sync "$wid"
xdotool key space
wait $pid
window_ms=$(sed -n 's/^program time .*, real time \([0-9]*\) ms.*/\1/p' "$work/galton.err")
awk -v w="$window_ms" -v d="$drawing_ms" 'BEGIN {
    printf "   window run %d ms; 20000 ms of delays + %d ms of drawing (headless) = %d ms; off by %+.2f%%\n",
           w, d, 20000 + d, 100 * (w - 20000 - d) / (20000 + d) }'
echo "   $(cat "$work/galton.err")"
