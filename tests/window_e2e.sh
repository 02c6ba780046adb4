#!/usr/bin/env bash
# The window host end to end, in a virtual X server with no window manager:
#  - galton takes "3" and Enter typed into its window, animates the balls and
#    keeps its last picture, which matches the headless screenshot of the same
#    run (the capture sampled back to 320x200), also after a resize into a
#    letterboxed frame; its --screenshot is written at the end, before the
#    window closes, and the closing key gives exit code 0;
#  - the same with SDL's software renderer chosen, which the window does
#    itself, row by row: resized during the animation and after it;
#  - hats takes a key, then Ctrl+Break: exit code 255, said in the title,
#    which also shows the lesson and the seed it was given;
#  - the window's title, class and icon, as xprop reads them: the lesson's
#    name with the program's, the executable's name, the menu's icon;
#  - probe reads the Italian keyboard's accented letters, Ctrl+C and F1 as
#    the machine's codes, while the window's own keys (speed, F12) stay out
#    of the program and do what they say in the title; F12 saves in the
#    pictures folder that user-dirs.dirs names (else the current folder),
#    never over a file, and says where in the title and on standard error;
#  - recordings made in the window with scripted keys are the same files,
#    byte for byte, as the headless host makes from the same keys;
#  - SIGTERM while the program runs writes every file asked for, closes the
#    window and ends the process by SIGTERM (status 143);
#  - dice with --trial-time shows each throw for a while, on its own
#    timeline, and ends on the headless picture of the same keys and clock;
#  - at --speed 100 scripted keys (a Break timed by the script among hats'
#    trials, galton's count after a wait, dice's count after a wait, whose
#    throws follow the time of day) give the headless run's files.
# Usage: window_e2e.sh BIN_DIR [--only NAME] runs every scenario, or the one
# named, each in an X server of its own; window_e2e.sh --list names them
# (ctest gives each its own entry). A missing tool or program fails the test:
# scripts/install-deps.sh --tests installs the tools, the build makes the programs.
set -u

SKIP=77  # ctest's SKIP_RETURN_CODE for this test
work=
pids=()
xvfb_pid=
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}

# prepare: the tools and programs checked, a work folder, an X server of our own.
prepare() {
    for tool in Xvfb xdotool xprop import convert compare identify; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is not installed (scripts/install-deps.sh --tests installs it)"
            exit 1
        fi
    done
    # The programs of the table of programs, and the tests' probe.
    programs=$(cmake -DPRINT=names -P "$(dirname "$0")/../cmake/program_table.cmake")
    [ -n "$programs" ] || { echo "FAIL: the table of programs lists no program"; exit 1; }
    for program in $programs probe; do
        if [ ! -x "$BIN/$program" ]; then
            echo "FAIL: $BIN/$program is missing"
            exit 1
        fi
    done
    work=$(mktemp -d)

    # Sanitizer builds: the X and GL libraries leak by design; leave them be.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    unset SDL_VIDEODRIVER WAYLAND_DISPLAY

    # Without -noreset the server resets when its last client leaves, and a
    # program started meanwhile (the next run of a scenario) finds no X server.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -1 "$work/display")"
    # No pictures folder of the machine's user: F12 saves in the current
    # folder unless a scenario names one.
    export XDG_CONFIG_HOME="$work/no-config"
}

declare -A PID

# start NAME ARGS...: runs a program in the background, in the work folder.
start() {
    local name=$1
    shift
    ( cd "$work" && exec "$BIN/$name" "$@" >"$work/$name.out" 2>"$work/$name.err" ) &
    PID[$name]=$!
    pids+=("$!")
}

# ended NAME: waits (up to 30 s) for the program to end; its exit code in CODE.
ended() {
    local pid=${PID[$1]}
    for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && fail "$1 did not end"
    wait "$pid"
    CODE=$?
}

# window_of NAME: the id of the program's window in WID (waits up to 30 s:
# a sanitizer build on a busy machine starts slowly).
window_of() {
    local pid=${PID[$1]}
    WID=
    for _ in $(seq 300); do
        # By the process, not the name: in a UTF-8 locale the title is a
        # UTF8_STRING, which xdotool's --name does not read.
        # Only once shown: the window is made hidden and shown when ready.
        WID=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
        [ -n "$WID" ] && return
        if ! kill -0 "$pid" 2>/dev/null; then
            if grep -q "no window host" "$work/$1.err"; then
                echo "skipped: this build has no window host"
                exit $SKIP
            fi
            fail "$1 ended without a window; the X server on $DISPLAY $(kill -0 "$xvfb_pid" 2>/dev/null && echo runs ||
                echo has ended), its sockets: $(grep -c "/tmp/.X11-unix/X${DISPLAY#:}\$" /proc/net/unix), its log: $(cat "$work/xvfb.log")"
        fi
        sleep 0.1
    done
    fail "no window for $1"
}

# wait_title WID TEXT SECONDS: waits until the window's title is TEXT.
wait_title() {
    local title=
    for _ in $(seq $(($3 * 10))); do
        title=$(xdotool getwindowname "$1" 2>/dev/null)
        [ "$title" = "$2" ] && return
        sleep 0.1
    done
    fail "title '$title', expected '$2'"
}

# headless_difference CAPTURE HEADLESS: in how many pixels (in DIFFER) the
# frame of the window's capture (4:3, letterboxed as the host does), sampled
# at the centre of each pixel of the screen (320x200 or 640x200, the headless
# screenshot's size), differs from the headless screenshot.
headless_difference() {
    local w h fw fh
    read -r w h < <(identify -format '%w %h\n' "$1")
    if [ $((w * 3)) -le $((h * 4)) ]; then
        fw=$w; fh=$(((w * 3 + 2) / 4))
    else
        fh=$h; fw=$(((h * 4 + 1) / 3))
    fi
    local size
    size=$(identify -format '%wx%h' "$2")
    convert "$1" -crop "${fw}x${fh}+$(((w - fw) / 2))+$(((h - fh) / 2))" +repage -sample "$size!" "$1.sampled.png"
    DIFFER=$(compare -metric AE "$2" "$1.sampled.png" null: 2>&1)
}

# shows_headless WID CAPTURE HEADLESS: the window, captured into CAPTURE
# again until it shows the headless screenshot exactly, for up to 20 s: it
# paints its frames in its own time, later on a slow or busy machine.
shows_headless() {
    for _ in $(seq 100); do
        import -window "$1" "$2"
        headless_difference "$2" "$3"
        [ "$DIFFER" = 0 ] && return
        sleep 0.2
    done
    fail "$2 differs from the headless screenshot in $DIFFER pixels"
}

focus() { xdotool windowfocus --sync "$1"; }

# --- galton: typed count, animation, last picture kept --------------------
scenario_galton() {
    start galton --window --screenshot "$work/galton-window.png"
    window_of galton; wid=$WID
    focus "$wid"
    xdotool type 3
    xdotool key Return
    wait_title "$wid" "Piano di Galton — galton - program ended" 30
    [ -f "$work/galton-window.png" ] || fail "galton's --screenshot was not written when the program ended"
    "$BIN/galton" --headless --keys '3\n' --screenshot "$work/galton-headless.png" || fail "headless galton"
    shows_headless "$wid" "$work/galton-capture.png" "$work/galton-headless.png"
    [ "$(compare -metric AE "$work/galton-window.png" "$work/galton-headless.png" null: 2>&1)" = 0 ] ||
        fail "galton's --screenshot in the window differs from the headless one"
    # A wide window: the same picture between black bars.
    xdotool windowsize "$wid" 1100 500
    for _ in $(seq 50); do
        sleep 0.1
        import -window "$wid" "$work/galton-wide.png"
        [ "$(identify -format '%w' "$work/galton-wide.png")" = 1100 ] && break
    done
    [ "$(identify -format '%w' "$work/galton-wide.png")" = 1100 ] || fail "the window did not take the new size"
    shows_headless "$wid" "$work/galton-wide.png" "$work/galton-headless.png"
    xdotool key space
    ended galton
    [ "$CODE" = 0 ] || fail "galton ended with $CODE"
    echo "ok: galton"
}

# --- galton drawn by the window itself (SDL's software renderer chosen) ----
# Resized while the balls fall, it goes on from the new size with only the
# rows that change; at the end, and at each size after, the whole picture is
# the headless one.
scenario_galton_drawn_by_the_window() {
    SDL_RENDER_DRIVER=software start galton --window --keys '12\n'
    window_of galton; wid=$WID
    sleep 1
    for size in "1001 703" "641 401" "1100 500"; do
        xdotool windowsize "$wid" $size
        sleep 0.4
    done
    wait_title "$wid" "Piano di Galton — galton - program ended" 30
    "$BIN/galton" --headless --keys '12\n' --screenshot "$work/galton12-headless.png" || fail "headless galton"
    shows_headless "$wid" "$work/galton12-during.png" "$work/galton12-headless.png"
    # At the top left, so that the tall size stays on the screen, where import
    # captures it whole.
    xdotool windowmove "$wid" 0 0
    for size in "960 720" "1001 703" "800 1000"; do
        shot="$work/galton12-${size/ /x}.png"
        xdotool windowsize "$wid" $size
        for _ in $(seq 50); do
            sleep 0.1
            import -window "$wid" "$shot"
            [ "$(identify -format '%w %h' "$shot")" = "$size" ] && break
        done
        [ "$(identify -format '%w %h' "$shot")" = "$size" ] || fail "the window did not take the size $size"
        shows_headless "$wid" "$shot" "$work/galton12-headless.png"
    done
    focus "$wid"
    xdotool key space
    ended galton
    [ "$CODE" = 0 ] || fail "galton in the software renderer ended with $CODE"
    echo "ok: galton drawn by the window"
}

# --- hats: a key, then Ctrl+Break ----------------------------------------
scenario_hats() {
    start hats --window --seed 5 --text "$work/hats.txt"
    window_of hats; wid=$WID
    wait_title "$wid" "Il problema dei cappelli — hats - seed 5" 10
    focus "$wid"
    xdotool key x
    sleep 0.3
    xdotool key ctrl+Break
    wait_title "$wid" "Il problema dei cappelli — hats - seed 5 - program ended, exit code 255" 10
    grep -q '\^C' "$work/hats.txt" || fail "no ^C in hats' text: $(cat "$work/hats.txt")"
    xdotool key Return
    ended hats
    [ "$CODE" = 255 ] || fail "hats ended with $CODE"
    echo "ok: hats"
}

# --- the window as the desktop sees it ----------------------------------
# Its title, its class (the executable's name, which the menu entry's
# StartupWMClass names) and its icon: the menu's 48-pixel one, pixel for pixel.
scenario_title_class_and_icon() {
    start galton --window
    window_of galton; wid=$WID
    local icon="$BIN/../share/icons/hicolor/48x48/apps/example.c_seed_0b869827.probability_lab.galton.png"
    [ -f "$icon" ] || fail "no icon at $icon"
    local seen expected
    for _ in $(seq 50); do
        seen=$(xprop -id "$wid" -notype _NET_WM_NAME WM_CLASS)
        case $seen in *"Piano di Galton — galton"*) break ;; esac
        sleep 0.1
    done
    expected=$(printf '%s\n' '_NET_WM_NAME = "Piano di Galton — galton"' 'WM_CLASS = "galton", "galton"')
    [ "$seen" = "$expected" ] || fail "xprop says '$seen', expected '$expected'"
    # _NET_WM_ICON: width, height, then each pixel as 0xAARRGGBB.
    seen=$(xprop -id "$wid" -notype 32c _NET_WM_ICON | sed 's/^_NET_WM_ICON = //')
    expected=$(convert "$icon" -depth 8 RGBA:- | od -An -v -tu1 |
        awk 'BEGIN { printf "48, 48" } { for (i = 1; i <= NF; i++) { v[n++ % 4] = $i; if (n % 4 == 0) printf ", %.0f", v[3] * 16777216 + v[0] * 65536 + v[1] * 256 + v[2] } }')
    [ "$seen" = "$expected" ] || fail "the window's icon is not galton's 48-pixel icon: '${seen:0:80}...'"
    kill -TERM "${PID[galton]}"
    ended galton
    echo "ok: title, class and icon"
}

# --- probe: typed characters, control and extended keys, window keys -------
scenario_probe() {
    mkdir -p "$work/config"
    # shellcheck disable=SC2016 # $HOME as user-dirs.dirs writes it
    printf '%s\n' 'XDG_PICTURES_DIR="$HOME/Le mie foto"' >"$work/config/user-dirs.dirs"
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" start probe --window --speed 2 --text "$work/probe.txt"
    window_of probe; wid=$WID
    focus "$wid"
    wait_title "$wid" "probe - speed 2x" 5
    xdotool key ctrl+shift+Up
    wait_title "$wid" "probe - speed 4x" 5
    xdotool key ctrl+shift+Down ctrl+shift+Down
    wait_title "$wid" "probe" 5
    # F12 twice within a second, a file of that second's name there already:
    # three files, each of its own name, in the folder user-dirs.dirs names.
    local pictures="$work/home/Le mie foto" stamp
    stamp=$(date +%Y%m%d-%H%M%S)
    mkdir -p "$pictures"
    echo "the teacher's own" >"$pictures/probe-$stamp.png"
    xdotool key F12 F12
    local shots=()
    for _ in $(seq 50); do
        mapfile -t shots < <(ls "$pictures"/probe-*.png 2>/dev/null)
        [ ${#shots[@]} -ge 3 ] && break
        sleep 0.1
    done
    [ ${#shots[@]} = 3 ] || fail "F12 twice saved $((${#shots[@]} - 1)) pictures in '$pictures'"
    [ "$(cat "$pictures/probe-$stamp.png")" = "the teacher's own" ] || fail "F12 saved over a file"
    shot=$(ls -t "$pictures"/probe-*.png | head -1)
    wait_title "$wid" "probe - saved $shot" 5
    grep -qxF "probe: saved $shot" "$work/probe.err" || fail "F12's message on standard error: $(cat "$work/probe.err")"
    [ "$(grep -c '^probe: saved ' "$work/probe.err")" = 2 ] || fail "not one line for each picture saved"
    [ "$(identify -format '%wx%h' "$shot")" = 1600x1200 ] || fail "F12's picture is not 1600x1200"
    # xdotool types a letter that the keymap lacks on a keycode it binds for
    # the moment; the delay keeps the binding until the window has read it.
    for key in à è é ì ò ù ctrl+c F1; do
        xdotool type 2
        xdotool key Return
        case $key in
            ctrl+c|F1) xdotool key "$key" ;;
            *) xdotool type --delay 1000 "$key" ;;
        esac
    done
    xdotool type 0
    xdotool key Return
    wait_title "$wid" "probe - program ended" 10
    xdotool key space
    ended probe
    [ "$CODE" = 0 ] || fail "probe ended with $CODE"
    got=$(sed -n '3~2p' "$work/probe.txt" | head -8 | tr -s ' \n' ' ')
    expected="133 138 130 141 149 151 3 27 "
    [ "$got" = "$expected" ] || fail "probe read '$got', expected '$expected'"
    echo "ok: probe"
}

# --- recordings: the same keys give the same file as headless --------------
# record NAME KEYS: records a run in the window and headless, and compares.
record() {
    start "$1" --window --keys "$2" --record "$work/$1-window.gif"
    window_of "$1"; wid=$WID
    # The lesson's name with the program's, once the host has set it.
    local title
    for _ in $(seq 50); do
        title=$(xdotool getwindowname "$wid")
        case $title in *" — $1") break ;; esac
        sleep 0.1
    done
    case $title in *" — $1") ;; *) fail "$1's title is '$title'" ;; esac
    wait_title "$wid" "$title - program ended" 30
    focus "$wid"
    xdotool key space
    ended "$1"
    [ "$CODE" = 0 ] || fail "$1 recording in the window ended with $CODE"
    "$BIN/$1" --headless --keys "$2" --record "$work/$1-headless.gif" || fail "headless $1 recording"
    cmp -s "$work/$1-window.gif" "$work/$1-headless.gif" ||
        fail "$1's recording in the window differs from the headless one"
}
scenario_recordings() {
    record galton '3\n'
    # No success in these trials: the last key comes after them, at 2000 ms.
    record hats 'x100\n6\n{wait 2000}y'
    # Here the last key's time, 100 ms, passes while the window is still busy
    # with the trials: it still reaches the program where headless gives it.
    record hats 'x150\n7\n{wait 100}y'
    echo "ok: recordings"
}

# --- SIGTERM while the program runs -----------------------------------------
# Also where a file was opened before the window (--record, --data) or
# while it runs (F12's screenshot): each is written, and the process ends
# by the signal.
scenario_sigterm_while_running() {
    for extra in "" "--record $work/closed.gif" "--data $work/closed.csv" "F12"; do
        rm -f "$work"/closed.* "$work"/hats-*.png
        if [ "$extra" = F12 ]; then
            start hats --window --text "$work/closed.txt"
            window_of hats; wid=$WID
            focus "$wid"
            xdotool key F12
            for _ in $(seq 50); do ls "$work"/hats-*.png >/dev/null 2>&1 && break; sleep 0.1; done
            ls "$work"/hats-*.png >/dev/null 2>&1 || fail "F12 gave no screenshot"
        else
            # shellcheck disable=SC2086 # the option and its file are two words
            start hats --window --text "$work/closed.txt" $extra
            window_of hats
        fi
        kill -TERM "${PID[hats]}"
        ended hats
        [ "$CODE" = 143 ] || fail "hats ended by SIGTERM (${extra:-no other file}) ended with $CODE"
        [ -f "$work/closed.txt" ] || fail "no --text after SIGTERM (${extra:-no other file})"
        case $extra in --record*|--data*) [ -s "${extra#* }" ] || fail "no ${extra%% *} file after SIGTERM" ;; esac
    done
    echo "ok: SIGTERM"
}

# --- dice held for --trial-time ---------------------------------------------
# 200 throws, each shown 10 ms at --speed 2: 1 s of pauses and no program
# time; the same data and final picture as headless without the pauses.
scenario_dice_trial_time() {
    local args=(--clock 10:00:00.00 --keys '200\n')
    local started=$(date +%s%N)
    start dice --window "${args[@]}" --trial-time 10 --speed 2 --stats --screenshot "$work/dice-window.png" \
        --data "$work/dice-window.csv"
    window_of dice; wid=$WID
    for _ in $(seq 1200); do [ -f "$work/dice-window.png" ] && break; sleep 0.05; done
    [ -f "$work/dice-window.png" ] || fail "dice with --trial-time did not end"
    local lasted_ms=$((($(date +%s%N) - started) / 1000000))
    [ "$lasted_ms" -ge 1000 ] || fail "200 throws held 10 ms at speed 2 lasted $lasted_ms ms, under 1 s"
    "$BIN/dice" --headless "${args[@]}" --screenshot "$work/dice-headless.png" --data "$work/dice-headless.csv" ||
        fail "headless dice"
    shows_headless "$wid" "$work/dice-capture.png" "$work/dice-headless.png"
    cmp -s "$work/dice-window.png" "$work/dice-headless.png" || fail "dice's --screenshot differs from the headless one"
    cmp -s "$work/dice-window.csv" "$work/dice-headless.csv" || fail "dice's --data differs from the headless one"
    grep -q "^program time 0 ms, trial pauses 2000 ms in 200 trials" "$work/dice.err" ||
        fail "dice's --stats: $(cat "$work/dice.err")"
    focus "$wid"
    xdotool key space
    ended dice
    [ "$CODE" = 0 ] || fail "dice with --trial-time ended with $CODE"
    echo "ok: dice with --trial-time"
}

# --- scripted keys on the program's time at --speed 100 ----------------------
# same_files_as_headless NAME PROGRAM KEYS: the window's run at speed 100
# writes the headless run's --text, --data and --screenshot, byte for byte.
same_files_as_headless() {
    local name=$1 program=$2 keys=$3
    start "$program" --window --speed 100 --clock 10:00:00.00 --keys "$keys" --text "$work/$name.txt" \
        --data "$work/$name.csv" --screenshot "$work/$name.png"
    window_of "$program"; wid=$WID
    for _ in $(seq 600); do [ -f "$work/$name.png" ] && break; sleep 0.05; done
    [ -f "$work/$name.png" ] || fail "$name did not end"
    focus "$wid"
    xdotool key space
    ended "$program"
    "$BIN/$program" --headless --clock 10:00:00.00 --keys "$keys" --text "$work/$name-headless.txt" \
        --data "$work/$name-headless.csv" --screenshot "$work/$name-headless.png"
    for f in txt csv png; do
        cmp -s "$work/$name.$f" "$work/$name-headless.$f" || fail "$name: the window's .$f differs from the headless one"
    done
}
scenario_scripted_keys_at_speed_100() {
    # The Break's time just past a success pause's end: any work counted
    # as program time would bring it a pause early.
    same_files_as_headless hats-break hats 'x150\n3\n{wait 8010}{break}'
    same_files_as_headless galton-wait galton '\n{wait 500}12\n'
    # The throws follow the time of day at the program's time of the count.
    same_files_as_headless dice-clock dice '{wait 700}1000\n'
    echo "ok: scripted keys at --speed 100"
}

# --- the run ----------------------------------------------------------------
# The scenarios are the functions scenario_NAME above; a whole run takes them
# in their order in this file.
SCENARIOS=$(grep -o '^scenario_[a-z0-9_]*()' "$0" | sed 's/^scenario_//; s/()$//')
if [ "${1:-}" = --list ] && [ $# -eq 1 ]; then
    printf '%s\n' $SCENARIOS
    exit 0
fi
usage="usage: window_e2e.sh BIN_DIR [--only NAME] | --list"
BIN=$(cd "${1:?$usage}" && pwd)
chosen=$SCENARIOS
if [ $# -eq 3 ] && [ "$2" = --only ]; then
    case " $(echo $SCENARIOS) " in
        *" $3 "*) chosen=$3 ;;
        *) echo "FAIL: no scenario named '$3' (--list names them)"; exit 1 ;;
    esac
elif [ $# -ne 1 ]; then
    echo "$usage"
    exit 2
fi
prepare
for name in $chosen; do
    "scenario_$name"
done
exit 0
