#!/usr/bin/env bash
# Measures --trial-time in the window, in a virtual X server (or on $DISPLAY
# with --here): dice, 1000 throws held 40 ms each, should last 40 s (within
# 2 %) and end on the picture of the headless run of the same keys and
# clock. Prints the wall time from the start to the end of the run (the
# --screenshot written), the run's figures from --stats, and whether the
# last picture (the --screenshot, and the window captured and sampled back
# to the screen's pixels) is the headless one.
# Usage: trial_time_measure.sh BIN_DIR [--here] [MS] (MS default 40). Needs
# Xvfb, xdotool and ImageMagick (scripts/install-deps.sh --tests).
set -u
. "$(dirname "$0")/measure_lib.sh"

BIN=$(cd "${1:?usage: trial_time_measure.sh BIN_DIR [--here] [MS]}" && pwd)
here=
[ "${2:-}" = --here ] && { here=1; shift; }
trial_ms=${2:-40}
begin_measuring

if [ -z "$here" ]; then
    start_virtual_display "$work"
fi
unset SDL_VIDEODRIVER

args=(--clock 10:00:00.00 --keys '1000\n')
expected_ms=$((1000 * trial_ms))
echo "dice --window --trial-time $trial_ms ${args[*]} (expected $expected_ms ms):"
start=$(date +%s%N)
"$BIN/dice" --window --trial-time "$trial_ms" "${args[@]}" --stats --screenshot "$work/window.png" \
    >/dev/null 2>"$work/window.err" &
running_pid=$!
for _ in $(seq $((expected_ms / 20 + 1200))); do [ -f "$work/window.png" ] && break; sleep 0.02; done
wall_ms=$((($(date +%s%N) - start) / 1000000))
[ -f "$work/window.png" ] || { echo "   the run did not end"; exit 1; }
awk -v w="$wall_ms" -v e="$expected_ms" 'BEGIN {
    printf "   wall %d ms from the start to the end of the run: %+.2f%% of %d ms (goal: within 2%%)\n", w, 100 * (w - e) / e, e }'
echo "   --stats: $(cat "$work/window.err")"

"$BIN/dice" --headless "${args[@]}" --screenshot "$work/headless.png"
sleep 0.3  # the last frame painted
wid=$(xdotool search --pid "$running_pid" | head -1)
import -window "$wid" "$work/capture.png"
read -r w h < <(identify -format '%w %h\n' "$work/capture.png")
if [ $((w * 3)) -le $((h * 4)) ]; then fw=$w; fh=$(((w * 3 + 2) / 4)); else fh=$h; fw=$(((h * 4 + 1) / 3)); fi
convert "$work/capture.png" -crop "${fw}x${fh}+$(((w - fw) / 2))+$(((h - fh) / 2))" +repage \
    -sample "$(identify -format '%wx%h' "$work/headless.png")!" "$work/sampled.png"
differ=$(compare -metric AE "$work/headless.png" "$work/sampled.png" null: 2>&1)
cmp -s "$work/window.png" "$work/headless.png" && same=yes || same=no
echo "   the --screenshot is the headless one: $same; the window's picture differs from it in $differ pixels"
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key space
wait "$running_pid"
running_pid=
