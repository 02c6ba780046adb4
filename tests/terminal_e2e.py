#!/usr/bin/python3
"""The terminal host end to end, in a real terminal emulator (tmux).

Runs hats, dice and galton in tmux panes with typed keys (and with a key
script), reads the panes back and checks that the prompts, labels and numbers
of the final screen stand as text at their cells, the same as in a headless
run's character grid; that the picture stays and the cursor ends below it;
that the terminal's mode after the run is what it was before (raw mode
undone) on every way out: a normal end, Ctrl+C, SIGTERM and SIGHUP; and that
a terminal too small shows a message and then the picture again; and that a
recording made in the terminal is the headless run's, byte for byte.

Usage: terminal_e2e.py BIN_DIR [--only NAME] runs every scenario, or the one
named; terminal_e2e.py --list names them (ctest gives each its own entry). A
missing tmux or program fails the test: scripts/install-deps.sh --tests installs
tmux, the build makes the programs.
"""
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import program_table

COLS, ROWS = 100, 40  # the picture takes 80x25 cells; the shell's lines go below
PICTURE_COLS, PICTURE_ROWS = 80, 25
# Black as each kind of terminal colour selects it: ANSI, 256 colours, 24-bit.
BLACKS = ("40", "48;5;16", "48;2;0;0;0")
# How long the terminal host waits for the answer to its query, and for the
# input to fall quiet at the end.
QUERY_TIMEOUT_MS, DISCARD_QUIET_MS = 2000, 50
# The status query after each picture, and a terminal's answer to it.
STATUS_QUERY, STATUS_ANSWER = b"\x1b[5n", b"\x1b[0n"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Tmux:
    """A private tmux server, so that nothing of the user's is touched."""

    def __init__(self, workdir):
        self.socket = "pc-terminal-e2e-%d" % os.getpid()
        self.workdir = workdir
        self.env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
        # The programs write in the locale's character set: UTF-8 unless a
        # test says otherwise; the language stays each test's own choice.
        self.env.pop("LC_ALL", None)
        self.env["LC_CTYPE"] = "C.UTF-8"

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True, env=self.env)
        if result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def start(self, name, program_line, environment=""):
        """Runs the program in a new pane; the pane's shell records the
        terminal's mode before and after, and the exit code."""
        d = os.path.join(self.workdir, name)
        os.mkdir(d)
        script = ("stty -a > {d}/before; {env} {line}; echo $? > {d}/exit.tmp; "
                  "stty -a > {d}/after; mv {d}/exit.tmp {d}/exit; exec sleep 600").format(
                      d=shlex.quote(d), env=environment, line=program_line)
        self.tmux("new-session", "-d", "-s", name, "-x", str(COLS), "-y", str(ROWS), "sh -c " + shlex.quote(script))
        return d

    def capture(self, name, colours=False):
        args = ["capture-pane", "-p", "-t", name] + (["-e"] if colours else [])
        return self.tmux(*args).split("\n")

    def capture_text(self, name, whole_lines=False):
        """The pane with its colours: tmux writes a colour where it changes;
        whole_lines keeps the blanks at the ends of the lines."""
        return self.tmux("capture-pane", "-p", "-e", *(["-N"] if whole_lines else []), "-t", name)

    def keys(self, name, *keys, literal=False):
        self.tmux("send-keys", "-t", name, *(["-l"] if literal else []), *keys)

    def cursor(self, name):
        x, y = self.tmux("display-message", "-p", "-t", name, "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def cursor_row(self, name):
        return self.cursor(name)[1]

    def record_output(self, name, path):
        self.tmux("pipe-pane", "-o", "-t", name, "cat > " + shlex.quote(path))

    def program_pid(self, name):
        """The program the pane's shell runs; on a loaded machine the shell
        may take a moment to start it."""
        shell = self.tmux("display-message", "-p", "-t", name, "#{pane_pid}").strip()
        children = []
        for _ in range(100):
            with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
                children = f.read().split()
            if children:
                break
            time.sleep(0.05)
        check(children, "the program of pane %s is not running" % name)
        return int(children[0])

    def kill_server(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True, env=self.env)


def wait_for(what, predicate, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


def screen_shows(tmux, name, text):
    return lambda: any(text in line for line in tmux.capture(name))


def finished(run_dir, timeout=30.0):
    path = os.path.join(run_dir, "exit")
    wait_for("the end of the run in " + run_dir, lambda: os.path.exists(path), timeout)
    with open(path) as f:
        code = int(f.read().strip())
    with open(os.path.join(run_dir, "before")) as b, open(os.path.join(run_dir, "after")) as a:
        before, after = b.read(), a.read()
    check(before == after, "the terminal's mode was not restored:\nbefore: %s\nafter:  %s" % (before, after))
    check(" icanon " in " " + after.replace("\n", " ") and " echo " in " " + after.replace("\n", " "),
          "not back in the normal mode: " + after)
    return code


def headless_grid(bin_dir, program, keys, extra=()):
    with tempfile.NamedTemporaryFile(suffix=".txt") as t:
        subprocess.run([os.path.join(bin_dir, program), "--headless", "--keys", keys, "--text", t.name, *extra],
                       check=True, capture_output=True)
        with open(t.name, encoding="utf-8") as f:
            return f.read().split("\n")[:25]


def picture_at(size=(COLS, ROWS)):
    """The top-left cell of the picture, from 0: centred on the terminal."""
    return (size[0] - PICTURE_COLS) // 2, (size[1] - PICTURE_ROWS) // 2


def picture_lines(screen, size=(COLS, ROWS)):
    """The picture's lines, cut out of the pane where it stands centred."""
    left, top = picture_at(size)
    return [line[left:left + PICTURE_COLS] for line in screen[top:top + PICTURE_ROWS]]


def background_after(parameters, background):
    """The background after an SGR sequence: the parameters that select it,
    '' for the terminal's own."""
    p = parameters.split(";")
    i = 0
    while i < len(p):
        if p[i] in ("", "0", "49"):
            background = ""
        elif p[i].isdigit() and (40 <= int(p[i]) <= 47 or 100 <= int(p[i]) <= 107):
            background = p[i]
        elif p[i] in ("38", "48") and i + 1 < len(p):
            length = 3 if p[i + 1] == "5" else 5
            if p[i] == "48":
                background = ";".join(p[i:i + length])
            i += length - 1
        i += 1
    return background


def cells_with_backgrounds(capture):
    """A pane captured with its colours, as rows of (character, background)."""
    rows, background = [], ""
    for line in capture.split("\n"):
        cells = []
        for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
            if m.group(1) is not None:
                background = background_after(m.group(1), background)
            else:
                cells.append((m.group(2), background))
        rows.append(cells)
    return rows


def check_black_border(tmux, name, size=(COLS, ROWS), what=""):
    """Every cell around the picture is blank in one black, the black of the
    picture's own black cells; returns that black."""
    cells = cells_with_backgrounds(tmux.capture_text(name, whole_lines=True))
    left, top = picture_at(size)
    border = set()
    for y in range(size[1]):
        for x in range(size[0]):
            if left <= x < left + PICTURE_COLS and top <= y < top + PICTURE_ROWS:
                continue
            ch, background = cells[y][x] if y < len(cells) and x < len(cells[y]) else (" ", "")
            check(ch == " " and background in BLACKS, "%s: the border cell at column %d, row %d is %r on %r" % (
                what, x + 1, y + 1, ch, background or "the terminal's background"))
            border.add(background)
    check(len(border) == 1, "%s: the border is in more than one colour: %r" % (what, border))
    black = border.pop()
    picture = [background for row in cells[top:top + PICTURE_ROWS] for _, background in row[left:left + PICTURE_COLS]]
    check(black in picture, "%s: the border's black %r is none of the picture's colours" % (what, black))
    return black


def foreground_before(text, needle):
    """The last foreground colour selected before `needle` in a capture."""
    end = text.index(needle)
    foreground = None
    for m in re.finditer(r"\x1b\[([0-9;]*)m", text[:end]):
        for p in m.group(1).split(";"):
            if p in ("0", "39", ""):
                foreground = None
            elif p.isdigit() and (30 <= int(p) <= 37 or 90 <= int(p) <= 97):
                foreground = p
    return foreground


def check_text_at_cells(screen, grid, columns=80, step=1, only=None, what=""):
    """Every non-blank character of the grid stands at its cell on screen:
    grid column c (from 0) at terminal column step * c."""
    for row in range(25):
        line = screen[row] if row < len(screen) else ""
        for col in range(columns):
            want = grid[row][col]
            if want == " " or (only and not only[row][col]):
                continue
            got = line[step * col] if step * col < len(line) else " "
            check(got == want, "%s: row %d column %d shows %r, expected %r\n  screen: %r\n  grid:   %r" % (
                what, row + 1, col + 1, got, want, line, grid[row]))


def check_runs_at_cells(screen, grid, columns=40, only=None, what=""):
    """The four-colour screen, each grid cell two terminal columns wide:
    every run of characters from grid column c (from 0), words parted by
    single blanks, stands together from terminal column 2c, one column for
    each character."""
    for row in range(25):
        line = screen[row] if row < len(screen) else ""
        c = 0
        while c < columns:
            if grid[row][c] == " ":
                c += 1
                continue
            end = c
            while end < columns and (grid[row][end] != " " or
                                     (end + 1 < columns and grid[row][end + 1] != " " and grid[row][end - 1] != " ")):
                end += 1
            run = grid[row][c:end]
            start = 2 * c
            got = line[start:start + len(run)]
            if not only or any(only[row][c:end]):
                check(got == run, "%s: row %d shows %r from column %d, expected %r\n  screen: %r\n  grid:   %r" % (
                    what, row + 1, got, start + 1, run, line, grid[row]))
            c = end


def run_hats(tmux, bin_dir):
    name = "hats"
    # A terminal of 256 colours without direct colour: the text screen in the 16 ANSI colours.
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "hats")) + " --terminal",
                   environment="env -u COLORTERM TERM=tmux-256color")
    wait_for("the title", screen_shows(tmux, name, "IL PROBLEMA DEI CAPPELLI"))
    check(foreground_before(tmux.capture_text(name), "IL PROBLEMA") == "93",
          "the title is not light yellow (ANSI 93) text")
    black = check_black_border(tmux, name, what="hats' title")
    check(black == "40", "the text screen's black is not ANSI black but %r" % black)
    tmux.keys(name, "x")
    wait_for("the trials prompt", screen_shows(tmux, name, "NUMERO DELLE PROVE"))
    x, y = tmux.cursor(name)
    tmux.keys(name, "1")
    tmux.keys(name, "è", literal=True)
    wait_for("the echo of a typed è", screen_shows(tmux, name, "1è"))
    check(tmux.capture(name)[y][x] == "1", "the terminal's cursor was not where the echo went")
    # Extended keys are ignored by the line editor; a lone Esc erases the line.
    tmux.keys(name, "BSpace", "Up", "F1", "Home", "5", "0", "Enter")
    wait_for("the friends prompt", screen_shows(tmux, name, "NUMERO DEGLI AMICI"))
    tmux.keys(name, "9")
    wait_for("the echo of 9", screen_shows(tmux, name, "3..14  9"))
    tmux.keys(name, "Escape")
    # The next key once the Esc has been taken alone: one read with both
    # would be a sequence, not Esc.
    wait_for("the line erased by Esc", lambda: not screen_shows(tmux, name, "3..14  9")())
    tmux.keys(name, "5", "Enter")
    grid = headless_grid(bin_dir, "hats", "x150\n5\n{wait 100000}y")
    wait_for("the last trial", screen_shows(tmux, name, grid[3].strip()), timeout=60)
    check_text_at_cells(picture_lines(tmux.capture(name)), grid, what="hats waiting for the last key")
    black = check_black_border(tmux, name, what="hats' results")
    check(black == "48;5;16", "the symbols' black is not the 256 colours' black but %r" % black)
    tmux.keys(name, "y")
    check(finished(d) == 0, "hats did not end with 0")
    check_text_at_cells(picture_lines(tmux.capture(name)), grid, what="hats after its end")
    below = picture_at()[1] + PICTURE_ROWS
    check(tmux.cursor(name) == (0, below), "the cursor is not at the start of the row below the picture but at %r" % (
        tmux.cursor(name),))


def run_galton_with_a_key_script(tmux, bin_dir):
    name = "galton"
    text_dump = os.path.join(tmux.workdir, "galton.txt")
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --keys '20\\n' --text " +
                   shlex.quote(text_dump))
    check(finished(d, timeout=60) == 0, "galton did not end with 0")
    grid = headless_grid(bin_dir, "galton", "20\n")
    with open(text_dump, encoding="utf-8") as f:
        check(f.read().split("\n")[:25] == grid, "the --text dump differs from a headless run's")
    # Four-colour screen: 40 columns, each two terminal columns wide.
    check_runs_at_cells(picture_lines(tmux.capture(name)), grid, what="galton's final screen")
    check_black_border(tmux, name, what="galton's final screen")
    check(tmux.cursor_row(name) == picture_at()[1] + PICTURE_ROWS, "the cursor is not below the picture")


def run_recording(tmux, bin_dir):
    """The same keys make the same recording in a terminal as headless."""
    galton = os.path.join(bin_dir, "galton")
    in_terminal = os.path.join(tmux.workdir, "galton-terminal.gif")
    headless = os.path.join(tmux.workdir, "galton-headless.gif")
    d = tmux.start("recording", shlex.quote(galton) + " --terminal --keys '3\\n' --record " + shlex.quote(in_terminal))
    check(finished(d, timeout=60) == 0, "galton recording in the terminal did not end with 0")
    subprocess.run([galton, "--headless", "--keys", "3\n", "--record", headless], check=True, capture_output=True)
    with open(in_terminal, "rb") as a, open(headless, "rb") as b:
        check(a.read() == b.read(), "the terminal's recording differs from the headless one")


def run_dice_in_a_terminal_without_display(tmux, bin_dir):
    name = "dice"
    env = "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor"
    text_dump = os.path.join(tmux.workdir, "dice.txt")
    stats = os.path.join(tmux.workdir, "dice.stats")
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "dice")) + " --stats --text %s 2> %s" % (
        shlex.quote(text_dump), shlex.quote(stats)), environment=env)
    wait_for("the prompt", screen_shows(tmux, name, "introdurre il numero delle prove"))
    tmux.keys(name, "3", "0", "0", "0", "0", "Enter")
    check(finished(d, timeout=60) == 0, "dice did not end with 0")
    # The throws follow the time of day: the run's own grid is the reference.
    with open(text_dump, encoding="utf-8") as f:
        grid = f.read().split("\n")[:25]
    check(grid[2][24:29] == "30000", "the grid shows %r" % grid[2])
    check_text_at_cells(picture_lines(tmux.capture(name)), grid, what="dice's final screen")
    check(check_black_border(tmux, name, what="dice") == "48;2;0;0;0", "the border is not 24-bit black")
    check(re.search(r"\x1b\[[0-9;]*38;2;", tmux.capture_text(name)), "no 24-bit colour although the terminal has it")
    with open(stats) as f:
        figures = f.read()
    pictures = re.search(r"(\d+) pictures", figures)
    check(pictures and int(pictures.group(1)) >= 3, "the throws were not shown as they ran: " + figures)


def run_dice_trial_time(tmux, bin_dir):
    """200 throws held 10 ms each (--trial-time) at speed 2: a second of
    pauses and no program time; the final screen and the files are those
    of the headless run of the same keys and clock."""
    name = "dicetrial"
    dice = os.path.join(bin_dir, "dice")
    w = tmux.workdir
    files = {k: os.path.join(w, "dicetrial." + k) for k in ("txt", "png", "csv", "stats")}
    started = time.monotonic()
    d = tmux.start(name, shlex.quote(dice) + " --terminal --trial-time 10 --speed 2 --clock 10:00:00.00 "
                   "--keys '200\n' --stats --text %s --screenshot %s --data %s 2> %s" % tuple(
                       shlex.quote(files[k]) for k in ("txt", "png", "csv", "stats")))
    check(finished(d, timeout=60) == 0, "dice with --trial-time did not end with 0")
    lasted = time.monotonic() - started
    check(lasted >= 1.0, "200 throws held 10 ms at speed 2 lasted %.2f s, under 1 s" % lasted)
    headless = {k: os.path.join(w, "dicetrial-headless." + k) for k in ("txt", "png", "csv")}
    subprocess.run([dice, "--headless", "--clock", "10:00:00.00", "--keys", "200\n", "--text", headless["txt"],
                    "--screenshot", headless["png"], "--data", headless["csv"]], check=True, capture_output=True)
    for k in ("txt", "png", "csv"):
        with open(files[k], "rb") as a, open(headless[k], "rb") as b:
            check(a.read() == b.read(), "dice's %s with --trial-time differs from the headless run's" % k)
    with open(headless["txt"], encoding="utf-8") as f:
        grid = f.read().split("\n")[:25]
    check_text_at_cells(picture_lines(tmux.capture(name)), grid, what="dice's final screen with --trial-time")
    check(read_file(files["stats"]).startswith("program time 0 ms, trial pauses 2000 ms in 200 trials"),
          "dice's --stats: %r" % read_file(files["stats"]))


def run_scripted_keys_at_speed_100(tmux, bin_dir):
    """At --speed 100 scripted keys reach the program where the headless
    host gives them, and the time of day follows the program's time: a
    Break timed among hats' trials, dice's count after a wait (its throws
    follow the time of day) give the headless run's files, byte for byte."""
    for name, program, keys, code in (("hatsbreak", "hats", "x150\n3\n{wait 8010}{break}", 255),
                                      ("diceclock", "dice", "{wait 700}1000\n", 0)):
        files = {k: os.path.join(tmux.workdir, "%s.%s" % (name, k)) for k in ("txt", "csv", "png")}
        headless = {k: os.path.join(tmux.workdir, "%s-headless.%s" % (name, k)) for k in ("txt", "csv", "png")}
        d = tmux.start(name, shlex.quote(os.path.join(bin_dir, program)) + " --terminal --speed 100 --clock 10:00:00.00"
                       " --keys %s --text %s --data %s --screenshot %s" % (
                           shlex.quote(keys), shlex.quote(files["txt"]), shlex.quote(files["csv"]),
                           shlex.quote(files["png"])))
        check(finished(d, timeout=60) == code, "%s did not end with %d" % (name, code))
        subprocess.run([os.path.join(bin_dir, program), "--headless", "--clock", "10:00:00.00", "--keys", keys,
                        "--text", headless["txt"], "--data", headless["csv"], "--screenshot", headless["png"]],
                       capture_output=True)
        for k in files:
            with open(files[k], "rb") as a, open(headless[k], "rb") as b:
                check(a.read() == b.read(), "%s: the terminal's .%s differs from the headless one" % (name, k))


def run_too_small_stops_the_clock(tmux, bin_dir):
    """While the terminal is too small for the screen the program's clock
    stands still: 2 s of it are no part of the run's time (--stats' real
    time), and the run ends as headless does."""
    name = "smallclock"
    stats = os.path.join(tmux.workdir, "smallclock.stats")
    text = os.path.join(tmux.workdir, "smallclock.txt")
    started = time.monotonic()
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --stats --keys '20\n' --text %s"
                   " 2> %s" % (shlex.quote(text), shlex.quote(stats)))
    wait_for("the board", screen_shows(tmux, name, "Piano"))
    tmux.tmux("resize-window", "-t", name, "-x", "70", "-y", "20")
    wait_for("the message for a small terminal", screen_shows(tmux, name, "at least 80x24"))
    time.sleep(2)
    tmux.tmux("resize-window", "-t", name, "-x", str(COLS), "-y", str(ROWS))
    check(finished(d, timeout=60) == 0, "galton did not end with 0")
    wall_ms = (time.monotonic() - started) * 1000
    real_ms = int(re.search(r"program time \d+ ms, .*, real time (\d+) ms", read_file(stats)).group(1))
    check(real_ms <= wall_ms - 2000, "real time %d ms of a run of %.0f ms with 2 s too small" % (real_ms, wall_ms))
    with open(text, encoding="utf-8") as f:
        check(f.read().split("\n")[:25] == headless_grid(bin_dir, "galton", "20\n"), "the run differs from headless")


def run_break(tmux, bin_dir):
    name = "break"
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "hats")) + " --terminal")
    wait_for("the title", screen_shows(tmux, name, "IL PROBLEMA DEI CAPPELLI"))
    tmux.keys(name, "C-c")
    check(finished(d) == 255, "Ctrl+C did not end the run as Ctrl-Break")
    check(any("^C" in line for line in tmux.capture(name)), "no ^C echoed")


def run_seed_in_the_title(tmux, bin_dir):
    for language, expected in (("C", "hats - seed 5"), ("it_IT.UTF-8", "hats - seme 5")):
        name = "seed-" + language.split("_")[0].lower().replace(".", "")
        d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "hats")) + " --terminal --seed 5", "LANG=" + language)
        wait_for("the title", screen_shows(tmux, name, "IL PROBLEMA DEI CAPPELLI"))
        title = tmux.tmux("display-message", "-p", "-t", name, "#{pane_title}").strip()
        check(title == expected, "LANG=%s: the pane's title is %r" % (language, title))
        tmux.keys(name, "C-c")
        check(finished(d) == 255, "Ctrl+C did not end the run")


def run_title_given_back(tmux, bin_dir):
    """The title a run with a chosen seed sets is taken off at every end:
    the one before it is the pane's title again."""
    ends = [("a normal end", None), ("Ctrl+C", "C-c"), ("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM),
            ("SIGQUIT", signal.SIGQUIT)]
    for i, (what, end) in enumerate(ends):
        name = "title-back%d" % i
        keys = "3\\n" if end is None else "1499\\n"
        d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --seed 5 --keys '%s'" % keys,
                       environment="printf '\\033]2;before the run\\033\\\\'; sleep 0.2; ")
        wait_for("the board", screen_shows(tmux, name, "Piano"))
        title = lambda: tmux.tmux("display-message", "-p", "-t", name, "#{pane_title}").strip()
        check(title() == "galton - seed 5", "%s: the pane's title during the run is %r" % (what, title()))
        if isinstance(end, str):
            tmux.keys(name, end)
        elif end is not None:
            os.kill(tmux.program_pid(name), end)
        code = finished(d, timeout=60)
        wanted = 0 if end is None else 255 if end == "C-c" else 128 + int(end)
        check(code == wanted, "%s: the exit code is %d" % (what, code))
        check(title() == "before the run", "%s: the run left the pane's title %r" % (what, title()))


def run_title_left_alone(tmux, bin_dir):
    """tmux and GNU screen take an APC string for a title: the start's
    queries leave the pane's title as it was, also where TERM names another
    terminal or only TERM tells of tmux (a shell over SSH)."""
    cases = [("tmux's own TERM", ""), ("TERM of the outer terminal", "env TERM=xterm-256color"),
             ("over SSH: no TMUX", "env -u TMUX TERM=tmux-256color"), ("GNU screen's TERM", "env -u TMUX TERM=screen")]
    for i, (what, env) in enumerate(cases):
        name = "title%d" % i
        d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --keys '3\\n'",
                       environment="printf '\\033]2;before the run\\033\\\\'; sleep 0.2; " + env)
        check(finished(d, timeout=60) == 0, "%s: galton did not end with 0" % what)
        title = tmux.tmux("display-message", "-p", "-t", name, "#{pane_title}").strip()
        check(title == "before the run", "%s: the run left the pane's title %r" % (what, title))


def run_signal(tmux, bin_dir, sig):
    name = "signal%d" % sig
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --keys '1499\\n'")
    wait_for("the board", screen_shows(tmux, name, "Piano"))
    os.kill(tmux.program_pid(name), sig)
    code = finished(d)
    # Under AddressSanitizer a SIGSEGV goes on to its report, which ends with 1.
    sanitizer = sig == signal.SIGSEGV and code == 1 and screen_shows(tmux, name, "AddressSanitizer")()
    check(code == 128 + sig or sanitizer, "after signal %d the exit code is %d" % (sig, code))


def data_lines_so_far(pid, folder):
    """The lines a running program's --data file in `folder` holds so far.
    The file has no name until the end: it is read through the program's
    descriptor of it."""
    lines = 0
    fds = "/proc/%d/fd" % pid
    for fd in os.listdir(fds):
        try:
            link = os.readlink(os.path.join(fds, fd))
            if link.startswith(folder + "/") and link.endswith("(deleted)"):
                with open(os.path.join(fds, fd)) as t:
                    lines = max(lines, t.read().count("\n"))
        except OSError:
            pass
    return lines


def run_signal_with_data(tmux, bin_dir):
    """Both ends at a signal: the terminal restored, the rows so far in place."""
    name = "signal-data"
    target = os.path.join(tmux.workdir, name, "run.csv")
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --keys '1499\\n' --data " +
                   shlex.quote(target))
    d_files = lambda: [f for f in os.listdir(d) if f.startswith("run.csv.tmp")]

    wait_for("rows in the temporary", lambda: data_lines_so_far(tmux.program_pid(name), d) >= 3)
    os.kill(tmux.program_pid(name), signal.SIGTERM)
    check(finished(d) == 128 + signal.SIGTERM, "SIGTERM did not end the run")
    check(not d_files(), "a temporary is left: %r" % os.listdir(d))
    with open(target) as f:
        lines = f.read().split("\n")
    check(lines[0] == "ball,bin" and lines[-1] == "" and len(lines) >= 4, "the rows: %r" % lines[:5])


def label_at(tmux, name, label, size):
    """Where `label` stands on the picture (column and row from 0), or None."""
    for row, line in enumerate(picture_lines(tmux.capture(name), size)):
        if label in line:
            return line.index(label), row
    return None


def run_resize(tmux, bin_dir):
    name = "resize"
    tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --keys '1499\\n'")
    wait_for("the board", screen_shows(tmux, name, "Piano"))
    on_the_picture = label_at(tmux, name, "Piano", (COLS, ROWS))
    check(on_the_picture, "the board is not centred in %dx%d" % (COLS, ROWS))
    larger = (COLS + 21, ROWS + 5)
    tmux.tmux("resize-window", "-t", name, "-x", str(larger[0]), "-y", str(larger[1]))
    wait_for("the board centred in %dx%d" % larger, lambda: label_at(tmux, name, "Piano", larger) == on_the_picture)
    check_black_border(tmux, name, larger, what="galton after a resize")
    tmux.tmux("resize-window", "-t", name, "-x", "70", "-y", "20")
    wait_for("the message for a small terminal", screen_shows(tmux, name, "at least 80x24"))
    check(not screen_shows(tmux, name, "Piano")(), "the picture stays in a terminal too small for it")
    tmux.tmux("resize-window", "-t", name, "-x", str(COLS), "-y", str(ROWS))
    wait_for("the board again", screen_shows(tmux, name, "Piano"))
    check(not screen_shows(tmux, name, "at least 80x24")(), "the message stays after the resize")
    counts = wait_for("the count of balls", lambda: [l for l in tmux.capture(name) if re.search(r"n\. +1499", l)])
    check(counts, "the prompt's count is gone")
    os.kill(tmux.program_pid(name), signal.SIGTERM)


def run_clock_stands_still_while_too_small(tmux, bin_dir):
    """In a terminal too small for the screen the line that asks for room
    stays and the program's clock stands still: no ball falls unseen."""
    name = "small-pause"
    target = os.path.join(tmux.workdir, name, "run.csv")
    d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --keys '1499\\n' --data " +
                   shlex.quote(target))

    def rows():
        return data_lines_so_far(tmux.program_pid(name), d)
    wait_for("rows in the temporary", lambda: rows() >= 3)
    tmux.tmux("resize-window", "-t", name, "-x", "79", "-y", "30")
    wait_for("the message for a small terminal", screen_shows(tmux, name, "at least 80x24"))
    before = rows()
    time.sleep(2.0)
    check(rows() == before, "%d balls fell in a terminal too small for them" % (rows() - before))
    tmux.tmux("resize-window", "-t", name, "-x", "80", "-y", "24")
    wait_for("the board in 80x24", screen_shows(tmux, name, "Piano"))
    wait_for("balls falling again", lambda: rows() > before)
    os.kill(tmux.program_pid(name), signal.SIGTERM)
    # The pane's size differs from the one the shell saw before: the exit
    # code alone (the mode given back is every other run's check).
    wait_for("the end of the run", lambda: os.path.exists(os.path.join(d, "exit")))
    with open(os.path.join(d, "exit")) as f:
        check(int(f.read()) == 128 + signal.SIGTERM, "SIGTERM did not end the run")


def run_in_80x24(tmux, bin_dir):
    """The default size of most terminals: every program runs, as text and
    symbols, with no call for room."""
    cases = [("hats", "", "IL PROBLEMA DEI CAPPELLI"), ("dice", "", "LANCIO SIMULTANEO"),
             ("galton", "", "Piano di"), ("hats", " --keys 'x100\\n14\\n'", "SIMULAZIONE"),
             ("dice", " --keys '200\\n'", "ISTOGRAMMA DELLE FREQUENZE")]
    for i, (program, keys, label) in enumerate(cases):
        name = "small%d" % i
        tmux.start(name, shlex.quote(os.path.join(bin_dir, program)) + " --terminal --terminal-graphics symbols" + keys)
        tmux.tmux("resize-window", "-t", name, "-x", "80", "-y", "24")
        wait_for("%s in 80x24" % label, screen_shows(tmux, name, label))
        check(not screen_shows(tmux, name, "Please make")(), "%s: asks for room in 80x24" % program)
        tmux.keys(name, "C-c")


def run_pixel_protocols(tmux, bin_dir):
    """tmux shows no images: this runs the image paths, chosen by option, and
    their way out; asked, tmux says it has neither."""
    for graphics in ("kitty", "sixel", "auto"):
        name = "pixels-" + graphics
        stats = os.path.join(tmux.workdir, name + ".stats")
        d = tmux.start(name, shlex.quote(os.path.join(bin_dir, "galton")) + " --terminal --keys '3\\n' --stats "
                       "--terminal-graphics %s 2> %s" % (graphics, shlex.quote(stats)))
        check(finished(d) == 0, "galton did not end with 0 with --terminal-graphics " + graphics)
        figures = read_file(stats)
        if graphics == "auto":
            check("graphics: symbols (the terminal answered without kitty or sixel" in figures,
                  "tmux's answers did not choose symbols: " + figures)
            continue
        sent = re.search(r"(\d+) bytes", figures)
        check(sent and int(sent.group(1)) > 30000, "no images sent as %s: %s" % (graphics, figures))
        check("graphics: %s (--terminal-graphics %s)" % (graphics, graphics) in figures, figures)


DEJAVU_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "dejavu_sans_mono_charset.txt")


def dejavu_sans_mono():
    ranges = []
    for line in read_file(DEJAVU_TABLE).splitlines():
        line = line.strip()
        if line.startswith("#") or not line:
            continue
        first, _, last = line.partition("-")
        ranges.append((int(first, 16), int(last or first, 16)))
    return ranges


def outside_the_font(screen, ranges):
    return sorted({c for line in screen for c in line
                   if not any(a <= ord(c) <= b for a, b in ranges)})


def run_symbols_in_the_usual_font(tmux, bin_dir):
    """Every character of the three programs' final screens is one DejaVu
    Sans Mono has; with --terminal-symbols wide galton's is not."""
    ranges = dejavu_sans_mono()
    check(len(ranges) > 100, "the table of DejaVu Sans Mono was not read")
    # Each program's picture run from the table (at --speed 100: the same
    # final screen, sooner), and galton's with the wide symbols.
    table = program_table.programs(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    runs = [(row["name"], row["picture_keys"], "--clock 10:00:00.00 --speed 100") for row in table]
    runs.append(("galton", "30\\n", "--terminal-symbols wide"))
    for program, keys, extra in runs:
        name = "font-%s%s" % (program, "-wide" if "wide" in extra else "")
        d = tmux.start(name, "%s --terminal --terminal-graphics symbols --keys '%s' %s" % (
            shlex.quote(os.path.join(bin_dir, program)), keys, extra))
        check(finished(d, timeout=60) == 0, "%s did not end with 0" % program)
        missing = outside_the_font(tmux.capture(name), ranges)
        if "wide" in extra:
            check(missing, "the wide symbols drew nothing that DejaVu Sans Mono lacks")
        else:
            check(not missing, "%s drew characters DejaVu Sans Mono lacks: %s" % (
                program, " ".join("U+%04X" % ord(c) for c in missing)))


def run_bell(tmux, bin_dir):
    probe = os.path.join(bin_dir, "probe")
    if not os.path.exists(probe):
        return
    name = "bell"
    d = tmux.start(name, "sleep 0.5; " + shlex.quote(probe) + " --terminal")
    output = os.path.join(tmux.workdir, "bell.out")
    tmux.record_output(name, output)
    wait_for("the probe's prompt", screen_shows(tmux, name, "comando?"))
    tmux.keys(name, "6", "Enter")
    wait_for("the second prompt", lambda: sum(l.count("comando?") for l in tmux.capture(name)) >= 2)
    tmux.keys(name, "0", "Enter")
    check(finished(d) == 0, "the probe did not end with 0")
    with open(output, "rb") as f:
        check(b"\a" in f.read(), "no bell reached the terminal")


def start_shell(tmux, name):
    """An interactive shell with job control in a new pane, and a folder for the run."""
    d = os.path.join(tmux.workdir, name)
    os.mkdir(d)
    tmux.tmux("new-session", "-d", "-s", name, "-x", str(COLS), "-y", str(ROWS),
              "env PS1='$ ' bash --norc --noprofile -i")
    return d


def type_line(tmux, name, line):
    tmux.keys(name, line, literal=True)
    tmux.keys(name, "Enter")


def read_file(path):
    with open(path) as f:
        return f.read()


def run_suspend(tmux, bin_dir):
    """Ctrl+Z gives the terminal back and stops the job; fg goes on with the
    clock where it stood and the run ends as it would have."""
    name = "suspend"
    d = start_shell(tmux, name)
    stats = os.path.join(d, "stats")
    type_line(tmux, name, "stty -a > %s/before" % d)
    type_line(tmux, name, "sh -c %s" % shlex.quote("%s --terminal --stats --keys '30\n' 2> %s; echo $? > %s/exit" % (
        shlex.quote(os.path.join(bin_dir, "galton")), stats, d)))
    wait_for("the board", screen_shows(tmux, name, "Piano"))
    time.sleep(1)
    tmux.keys(name, "C-z")
    wait_for("the stopped job", screen_shows(tmux, name, "Stopped"))
    type_line(tmux, name, "stty -a > %s/stopped" % d)
    wait_for("the mode while stopped", lambda: os.path.exists(os.path.join(d, "stopped")))
    time.sleep(0.2)
    check(read_file(os.path.join(d, "stopped")) == read_file(os.path.join(d, "before")),
          "the terminal is not in its own mode while the run is stopped")
    time.sleep(4)  # the program's clock stands still meanwhile
    type_line(tmux, name, "fg")
    wait_for("the end of the run", lambda: os.path.exists(os.path.join(d, "exit")), timeout=60)
    time.sleep(0.2)
    check(read_file(os.path.join(d, "exit")).strip() == "0", "galton did not end with 0 after fg")
    grid = headless_grid(bin_dir, "galton", "30\n")
    check_runs_at_cells(picture_lines(tmux.capture(name)), grid, only=[[c.isdigit() for c in r] for r in grid],
                        what="galton's counts after fg")
    # The run's time on its timeline: the stop is no part of it.
    real_ms = int(re.search(r"program time \d+ ms, .*, real time (\d+) ms", read_file(stats)).group(1))
    headless_ms = int(re.search(r"program time (\d+) ms", subprocess.run(
        [os.path.join(bin_dir, "galton"), "--headless", "--stats", "--keys", "30\n"],
        capture_output=True, text=True).stderr).group(1))
    # Less than 3.5 s more, however late a slow machine shows the balls;
    # the 4 s stop counted would be more.
    check(real_ms < headless_ms + 3500, "the stop counted as the run's time: %d ms against %d ms headless" % (
        real_ms, headless_ms))


def run_paste_after_the_end(tmux, bin_dir):
    """What the program has not read of a paste when it ends is dropped, not
    run by the shell."""
    name = "paste"
    d = start_shell(tmux, name)
    planted = os.path.join(d, "planted")
    type_line(tmux, name, "%s --terminal; echo $? > %s/exit" % (shlex.quote(os.path.join(bin_dir, "dice")), d))
    wait_for("the prompt", screen_shows(tmux, name, "introdurre il numero delle prove"))
    paste = os.path.join(d, "paste.txt")
    with open(paste, "w") as f:
        f.write("abc\n" + "x" * 100_000 + "\ntouch %s\n" % planted)
    tmux.tmux("load-buffer", paste)
    tmux.tmux("paste-buffer", "-t", name)
    wait_for("the end of the run", lambda: os.path.exists(os.path.join(d, "exit")), timeout=30)
    check(read_file(os.path.join(d, "exit")).strip() == "106", "an entry that is no number did not end with 106")
    time.sleep(2)
    check(not os.path.exists(planted), "the end of the paste ran in the shell")


def image_commands(stream):
    """The kitty graphics commands (ESC _ G ... ESC \\) of an output stream:
    their control keys, and whether the stream ends inside one."""
    commands, at = [], 0
    while True:
        start = stream.find(b"\x1b_G", at)
        if start < 0:
            return commands, False
        end = stream.find(b"\x1b\\", start)
        if end < 0:
            return commands, True
        body = stream[start + 3:end].replace(b"\x18", b"")
        keys = dict(kv.split(b"=", 1) for kv in body.split(b";", 1)[0].split(b",") if b"=" in kv)
        commands.append(keys)
        at = end + 2


def run_kitty_sigterm(tmux, bin_dir):
    """A SIGTERM while a kitty picture is written ends its command: no
    command left open, no image sent in chunks left without its last one."""
    for attempt in range(3):
        name = "kitty-term%d" % attempt
        output = os.path.join(tmux.workdir, name + ".out")
        d = tmux.start(name, "sleep 0.3; " + shlex.quote(os.path.join(bin_dir, "galton")) +
                       " --terminal --terminal-graphics kitty --keys '1499\\n'")
        tmux.record_output(name, output)
        wait_for("the first picture", lambda: os.path.exists(output) and os.path.getsize(output) > 200_000)
        os.kill(tmux.program_pid(name), signal.SIGTERM)
        check(finished(d) == 128 + signal.SIGTERM, "SIGTERM did not end the run with 143")
        time.sleep(0.3)
        with open(output, "rb") as f:
            commands, open_at_end = image_commands(f.read())
        check(not open_at_end, "the stream ends inside an image command")
        check(commands and commands[-1].get(b"m", b"0") == b"0", "the last image sent in chunks is not ended")


def run_dumb_terminal(tmux, bin_dir):
    """TERM unset or dumb: --terminal is refused, the automatic choice runs headless."""
    hats = shlex.quote(os.path.join(bin_dir, "hats"))
    for term, env in (("dumb", "env TERM=dumb"), ("unset", "env -u TERM")):
        name = "term-" + term
        d = tmux.start(name, hats + " --terminal 2> " + shlex.quote(os.path.join(tmux.workdir, name + ".err")),
                       environment=env)
        check(finished(d) == 2, "--terminal with TERM %s did not end with 2" % term)
        with open(os.path.join(tmux.workdir, name + ".err")) as f:
            said = f.read()
        check(said.count("\n") == 1 and "--headless" in said, "TERM %s: %r" % (term, said))
        name = "auto-" + term
        stats = os.path.join(tmux.workdir, name + ".stats")
        d = tmux.start(name, hats + " --keys 'x100\\n14\\n{wait 100}y' --stats 2> " + shlex.quote(stats), environment=env)
        check(finished(d) == 0, "hats with TERM %s did not end with 0" % term)
        check(not any("IL PROBLEMA" in line for line in tmux.capture(name)), "TERM %s: the terminal was drawn on" % term)


def run_ascii_locale(tmux, bin_dir):
    """A locale whose character set is ASCII: not one byte of UTF-8 reaches the terminal."""
    for program, keys in (("hats", "x100\\n14\\n{wait 100}y"), ("galton", "3\\n")):
        name = "ascii-" + program
        output = os.path.join(tmux.workdir, name + ".out")
        # The pause lets the recording of the pane begin before the program.
        d = tmux.start(name, shlex.quote(os.path.join(bin_dir, program)) + " --terminal --keys '" + keys + "'",
                       environment="sleep 0.5; env LC_ALL=C")
        tmux.record_output(name, output)
        check(finished(d) == 0, "%s in the C locale did not end with 0" % program)
        with open(output, "rb") as f:
            written = f.read()
        check(len(written) > 1000, "%s wrote only %d bytes" % (program, len(written)))
        check(all(b < 0x80 for b in written), "%s wrote bytes outside ASCII in the C locale" % program)


def run_on_a_pty(argv, env):
    """Runs a program on a pseudo-terminal that takes all its output and
    answers nothing; returns (its standard error, wall ms of the process)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    started = time.monotonic()
    proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env, start_new_session=True)
    os.close(slave)
    while proc.poll() is None:
        if select.select([master], [], [], 0.05)[0]:
            try:
                os.read(master, 65536)
            except OSError:
                break
    wall_ms = (time.monotonic() - started) * 1000
    stderr = proc.communicate()[1].decode(errors="replace")
    os.close(master)
    return stderr, wall_ms


def run_program_time_on_a_silent_terminal(tmux, bin_dir):
    """A terminal that never answers the ability query: the whole wait for
    the answer, and the end's housekeeping (the last picture, the pending
    input dropped for at least 50 ms), are not the program's time."""
    env = {k: v for k, v in tmux.env.items() if k not in ("COLORTERM", "TERM_PROGRAM", "KITTY_WINDOW_ID")}
    env["TERM"] = "xterm-256color"
    stderr, wall_ms = run_on_a_pty([os.path.join(bin_dir, "dice"), "--terminal", "--stats", "--clock", "10:00:00.00",
                                    "--keys", "200\n"], env)
    found = re.search(r"program time \d+ ms, .*, real time (\d+) ms", stderr)
    check(found and "no answer from the terminal" in stderr, "the run's figures: %r" % stderr)
    unasked_ms = QUERY_TIMEOUT_MS + DISCARD_QUIET_MS
    check(int(found.group(1)) <= wall_ms - unasked_ms,
          "real time %s ms of a process of %.0f ms: the %d ms of the query and the end are counted" % (
              found.group(1), wall_ms, unasked_ms))


def run_on_a_made_up_terminal(argv, answer_after=None, answer=b"", typed=b"", typed_after=0.0, timeout=20.0,
                              pixels=(0, 0), resize_after_images=None, cells=(80, 25), answer_rest=b"",
                              answers_status=True):
    """Runs argv on a pseudo-terminal of `cells` (of `pixels` in all, as
    TIOCGWINSZ says) that answers the host's queries with `answer`,
    `answer_after` seconds after they came (never if None), and with
    `answer_rest` as soon as the host has stopped waiting for the answers
    (it hides the cursor), types `typed`
    `typed_after` seconds after the start, and says it was resized (to the
    same size: SIGWINCH) once `resize_after_images` sixel images have come;
    answers each status query at once where `answers_status`, as terminals
    do; returns the exit code and all that the program wrote."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", cells[1], cells[0], pixels[0], pixels[1]))
    env = dict(os.environ, TERM="xterm-256color", LC_CTYPE="C.UTF-8")
    env.pop("LC_ALL", None)
    process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
    os.close(slave)
    written, started, asked_at, status_answered = bytearray(), time.monotonic(), None, 0
    try:
        while process.poll() is None or select.select([master], [], [], 0.1)[0]:
            check(time.monotonic() - started < timeout, "%s did not end" % argv[0])
            if select.select([master], [], [], 0.02)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break  # the program has ended and closed the terminal
                written += chunk
            now = time.monotonic()
            if answers_status and written.count(STATUS_QUERY) > status_answered:
                os.write(master, STATUS_ANSWER * (written.count(STATUS_QUERY) - status_answered))
                status_answered = written.count(STATUS_QUERY)
            if asked_at is None and b"\x1b[c" in written:
                asked_at = now
            if answer_after is not None and asked_at is not None and now - asked_at >= answer_after:
                os.write(master, answer)
                answer_after = None
            if answer_rest and asked_at is not None and b"\x1b[?25l" in written[written.find(b"\x1b[c"):]:
                os.write(master, answer_rest)
                answer_rest = b""
            if typed and now - started >= typed_after:
                os.write(master, typed)
                typed = b""
            if resize_after_images is not None and written.count(b"\x1bP") >= resize_after_images:
                os.kill(process.pid, signal.SIGWINCH)
                resize_after_images = None
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
        os.close(master)
    return process.returncode, bytes(written)


def run_answers_after_their_time(tmux, bin_dir):
    """Answers that come after the host stopped waiting (a slow link) are no
    keys: galton's entry holds only what was typed."""
    grid = os.path.join(tmux.workdir, "late.txt")
    for what, answer in (("kitty", b"\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c"),
                         ("sixel", b"\x1b[?2;0;1000;1000S\x1b[6;17;9t\x1b[?63;1;2;4;6;9;15;16;22;28c")):
        code, _ = run_on_a_made_up_terminal([os.path.join(bin_dir, "galton"), "--terminal", "--speed", "100",
                                             "--text", grid], answer_after=QUERY_TIMEOUT_MS / 1000 + 0.4,
                                            answer=answer, typed=b"5\r", typed_after=QUERY_TIMEOUT_MS / 1000 + 1.0)
        check(code == 0, "galton after a late %s answer ended with %s" % (what, code))
        with open(grid, encoding="utf-8") as f:
            check("n. 5 " in f.read(), "a late %s answer reached galton's entry" % what)


def sixel_sizes(stream):
    """The width and height of each sixel image, from its raster attributes."""
    return [(int(w), int(h)) for w, h in re.findall(rb'\x1bP[0-9;]*q"\d+;\d+;(\d+);(\d+)', stream)]


def run_answers_cut_short_by_the_timeout(tmux, bin_dir):
    """Answers cut short by the end of the host's wait (a slow link), their
    rest coming at once after it: the rest is no keys either."""
    grid = os.path.join(tmux.workdir, "cut.txt")
    for what, answer, rest in (
            ("kitty, in the cell size", b"\x1b_Gi=31;OK\x1b\\\x1b[6;20;", b"10t\x1b[?62;c"),
            ("sixel, in the device attributes", b"\x1b[?2;0;1000;1000S\x1b[6;17;9t\x1b[?63;1;2;4;6;9;15;",
             b"16;22;28c"),
            ("kitty, in its own answer", b"\x1b_Gi=31;O", b"K\x1b\\\x1b[6;20;10t\x1b[?62;c")):
        code, _ = run_on_a_made_up_terminal([os.path.join(bin_dir, "galton"), "--terminal", "--speed", "100",
                                             "--text", grid], answer_after=0.0, answer=answer, answer_rest=rest,
                                            typed=b"5\r", typed_after=QUERY_TIMEOUT_MS / 1000 + 1.0)
        check(code == 0, "galton after a %s answer cut short ended with %s" % (what, code))
        with open(grid, encoding="utf-8") as f:
            check("n. 5 " in f.read(), "the rest of a %s answer cut short reached galton's entry" % what)


# What a terminal of sixel and kitty answers, as it reads each query.
RELAY_ANSWERS = {b"\x1b[c": b"\x1b[?63;1;2;4;6;9;15;16;22;28c", b"\x1b[?2;1;0S": b"\x1b[?2;0;1000;1000S",
                 b"\x1b[?2;4;0S": b"\x1b[?2;0;1000;1000S", b"\x1b[16t": b"\x1b[6;17;9t",
                 b"\x1b[5n": b"\x1b[0n", b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\": b"\x1b_Gi=31;OK\x1b\\"}
RELAY_QUERY = re.compile(rb"\x1b\[c|\x1b\[\?2;[14];0S|\x1b\[16t|\x1b\[5n|\x1b_Gi=31,[^\x1b]*\x1b\\")


def run_through_a_relay(argv, rate, break_after=None, timeout=60.0):
    """Runs argv on a pseudo-terminal of 80x25 cells of 9x17 pixels whose
    reader takes everything at once (as sshd does) and hands it on at `rate`
    bytes a second to a terminal that answers each query as it reads it;
    types Ctrl+C `break_after` seconds in. Returns the exit code, what the
    program wrote to its standard error, the moments (from the start) the
    device attributes query and the last picture's status query were read,
    and the seconds from Ctrl+C to the program's end."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 720, 425))
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    err_r, err_w = os.pipe()
    process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=err_w, env=env, start_new_session=True)
    os.close(slave)
    os.close(err_w)
    started = time.monotonic()
    buffered, shown = bytearray(), bytearray()
    budget, last = 0.0, started
    asked_at = last_picture_at = broke_at = ended_at = None
    try:
        while True:
            now = time.monotonic()
            check(now - started < timeout, "%s did not end" % argv[0])
            if break_after is not None and broke_at is None and now - started >= break_after:
                os.write(master, b"\x03")
                broke_at = now
            if select.select([master], [], [], 0.002)[0]:
                try:
                    buffered += os.read(master, 1 << 20)
                except OSError:
                    pass
            if process.poll() is not None and ended_at is None:
                ended_at = time.monotonic()
            budget = min(budget + (now - last) * rate, rate * 0.01 + 64)
            last = now
            n = min(int(budget), len(buffered))
            if n > 0:
                budget -= n
                chunk, buffered = bytes(buffered[:n]), buffered[n:]
                at = len(shown)
                shown += chunk
                for m in RELAY_QUERY.finditer(bytes(shown[max(0, at - 64):])):
                    if m.end() + max(0, at - 64) <= at:
                        continue  # read before
                    if m.group(0) == b"\x1b[c" and asked_at is None:
                        asked_at = now - started
                    if m.group(0) == b"\x1b[5n":
                        last_picture_at = now - started
                    if process.poll() is None:
                        os.write(master, RELAY_ANSWERS.get(m.group(0), b""))
            if ended_at is not None and not buffered:
                break
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
        os.close(master)
    stderr = os.read(err_r, 65536).decode(errors="replace")
    os.close(err_r)
    stop = None if broke_at is None else ended_at - broke_at
    return process.returncode, stderr, asked_at, last_picture_at, stop


def run_paced_by_the_answers(tmux, bin_dir):
    """A link that buffers what the host writes (sshd's way): the pictures
    sent are those the link carries, the last one on screen within 1 s of
    the program's end, the program's time as headless, Ctrl+C ending the
    run within 1 s (2 s at 9600 B/s)."""
    galton = os.path.join(bin_dir, "galton")
    for graphics, rate in (("sixel", 32000), ("kitty", 32000), ("sixel", 9600), ("symbols", 9600)):
        what = "%s at %d B/s" % (graphics, rate)
        code, stderr, asked_at, last_at, _ = run_through_a_relay(
            [galton, "--terminal", "--terminal-graphics", graphics, "--stats", "--keys", "15\n"], rate)
        check(code == 0, "%s: galton ended with %s: %s" % (what, code, stderr))
        ms = int(re.search(r"program time (\d+) ms", stderr).group(1))
        check(abs(ms - 3000) <= 30, "%s: program time %d ms, headless 3000 ms" % (what, ms))
        check(asked_at is not None and last_at is not None, "%s: no status query after the pictures" % what)
        lag = last_at - (asked_at + ms / 1000.0)
        check(lag < 1.0, "%s: the last picture came %.2f s after the program's end" % (what, lag))
        _, _, _, _, stop = run_through_a_relay(
            [galton, "--terminal", "--terminal-graphics", graphics, "--keys", "1499\n"], rate, break_after=2.0)
        check(stop < (2.0 if rate < 10000 else 1.0), "%s: Ctrl+C ended the run after %.2f s" % (what, stop))


def run_sixel_sizes_from_the_answers(tmux, bin_dir):
    """Sixel pictures never larger than the terminal's pixels or its largest
    graphic, where the answers and TIOCGWINSZ disagree or a resize comes, on
    a made-up terminal of 80x25 cells of cell_w x cell_h (what a terminal of
    the answers has)."""
    sixel = b"\x1b[?63;1;2;4;6;9;15;16;22;28c"
    cases = [
        # The 640 columns fit in no whole scale of 600: the picture the host
        # scales itself, within the 600x400.
        ("a largest graphic smaller than the screen", (800, 500), b"\x1b[?2;0;600;400S" + sixel, None, 10, 20, 600, 400),
        # 65535 pixels over 80x25 cells is no cell size: the answer's is taken.
        ("TIOCGWINSZ's 65535 pixels against the answer's cells of 9x17", (65535, 65535),
         b"\x1b[?2;0;1000;1000S\x1b[6;17;9t" + sixel, None, 9, 17, 1000, 1000),
        # 7x14 cells are too narrow for the 640 columns at scale 1; after the
        # resize TIOCGWINSZ still says no cell size, the answer still does.
        ("cells of 7x14 answered, then a resize", (0, 0), b"\x1b[6;14;7t" + sixel, 1, 7, 14, 0, 0),
    ]
    for what, pixels, answer, resize_after, cell_w, cell_h, most_w, most_h in cases:
        code, written = run_on_a_made_up_terminal(
            [os.path.join(bin_dir, "hats"), "--terminal", "--keys", "x100\n4\n{wait 1000}y"], answer_after=0.0,
            answer=answer, pixels=pixels, resize_after_images=resize_after)
        check(code == 0, "%s: hats ended with %s" % (what, code))
        sizes = sixel_sizes(written)
        check(len(sizes) >= (2 if resize_after else 1), "%s: %d sixel images" % (what, len(sizes)))
        widest = max(w for w, _ in sizes)
        tallest = max(h for _, h in sizes)
        check(widest <= 80 * cell_w and tallest <= 25 * cell_h,
              "%s: a sixel image of %dx%d in a terminal of %dx%d" % (what, widest, tallest, 80 * cell_w, 25 * cell_h))
        if most_w:
            check(widest <= most_w and tallest <= most_h,
                  "%s: a sixel image of %dx%d past the largest graphic %dx%d" % (what, widest, tallest, most_w, most_h))


def run_terminal_of_65535_cells(tmux, bin_dir):
    """A terminal that says it has 65535x65535 cells has said its size
    wrongly: the run ends as usual, its black border no 4 GB of spaces."""
    for graphics in ("symbols", "sixel"):
        code, written = run_on_a_made_up_terminal(
            [os.path.join(bin_dir, "hats"), "--terminal", "--terminal-graphics", graphics, "--keys",
             "x100\n4\n{wait 100}y"], cells=(65535, 65535), pixels=(65535, 65535), timeout=30.0)
        check(code == 0, "hats with %s in 65535x65535 cells ended with %s" % (graphics, code))
        # 2048x1024 cells, the largest terminal taken, for each of a few screens.
        check(len(written) < 16 * 2048 * 1024, "%d bytes for a few screens of %s" % (len(written), graphics))


def run_refused_without_terminal(bin_dir):
    result = subprocess.run([os.path.join(bin_dir, "hats"), "--terminal"], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True)
    check(result.returncode == 2, "--terminal without a terminal gave %d" % result.returncode)
    check(result.stderr.count("\n") == 1 and result.stderr.startswith("hats: "),
          "not a one-line message: %r" % result.stderr)


def scenario_name(title):
    """A scenario's name for --only and ctest: its title in lower case, the
    words joined by '_'."""
    return re.sub(r"[^a-z0-9]+", "_", title.lower()).strip("_")


def chosen_scenarios(tests, only):
    """The scenarios to run: all, or the one named by --only (an unknown
    name fails, so that a stale ctest entry cannot pass with nothing run)."""
    names = [scenario_name(title) for title, _ in tests]
    check(len(set(names)) == len(names), "two scenarios have one name: %s" % sorted(
        n for n in set(names) if names.count(n) > 1))
    if only is None:
        return tests
    chosen = [t for t in tests if scenario_name(t[0]) == only]
    check(chosen, "no scenario named %r (--list names them)" % only)
    return chosen


def main():
    arguments = sys.argv[1:]
    listing = arguments == ["--list"]
    only = arguments[2] if len(arguments) == 3 and arguments[1] == "--only" else None
    if not listing and len(arguments) != (1 if only is None else 3):
        print(__doc__)
        return 2
    tests = [
        ("hats with typed keys", run_hats),
        ("galton with a key script and --text", run_galton_with_a_key_script),
        ("dice chosen without a display", run_dice_in_a_terminal_without_display),
        ("a recording in the terminal", run_recording),
        ("dice held for --trial-time", run_dice_trial_time),
        ("scripted keys at --speed 100 give the headless run", run_scripted_keys_at_speed_100),
        ("a terminal too small stops the program's clock", run_too_small_stops_the_clock),
        ("Ctrl+C is Ctrl-Break", run_break),
        ("a chosen seed in the terminal's title", run_seed_in_the_title),
        ("the queries leave tmux's title alone", run_title_left_alone),
        ("the title given back at every end", run_title_given_back),
        ("SIGTERM restores the terminal", lambda t, b: run_signal(t, b, signal.SIGTERM)),
        ("SIGHUP restores the terminal", lambda t, b: run_signal(t, b, signal.SIGHUP)),
        ("SIGTERM with --data restores the terminal and keeps the rows", run_signal_with_data),
        ("a crash (SIGSEGV) restores the terminal", lambda t, b: run_signal(t, b, signal.SIGSEGV)),
        ("SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU restore the terminal", lambda t, b: [
            run_signal(t, b, sig) for sig in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU)]),
        ("Ctrl+Z suspends, fg goes on", run_suspend),
        ("a paste is not left for the shell", run_paste_after_the_end),
        ("SIGTERM during a kitty picture ends it", run_kitty_sigterm),
        ("a terminal too small, then large enough", run_resize),
        ("a terminal too small: the clock stands still", run_clock_stands_still_while_too_small),
        ("80x24: every program as text and symbols", run_in_80x24),
        ("kitty and sixel images", run_pixel_protocols),
        ("symbols only from DejaVu Sans Mono", run_symbols_in_the_usual_font),
        ("a bell is the terminal's bell", run_bell),
        ("TERM unset or dumb: no terminal host", run_dumb_terminal),
        ("the C locale: ASCII alone", run_ascii_locale),
        ("--terminal refused without a terminal", lambda t, b: run_refused_without_terminal(b)),
        ("a terminal that never answers: its wait is no program time", run_program_time_on_a_silent_terminal),
        ("answers that come after their time", run_answers_after_their_time),
        ("pictures paced by the answers over a link that buffers", run_paced_by_the_answers),
        ("answers cut short by the wait, their rest late", run_answers_cut_short_by_the_timeout),
        ("sixel pictures within the terminal's pixels and largest graphic", run_sixel_sizes_from_the_answers),
        ("a terminal of 65535x65535 cells", run_terminal_of_65535_cells),
    ]
    try:
        chosen = chosen_scenarios(tests, only)
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    if listing:
        print("\n".join(scenario_name(title) for title, _ in tests))
        return 0
    if shutil.which("tmux") is None:
        print("FAILED: tmux is not installed (scripts/install-deps.sh --tests installs it)")
        return 1
    bin_dir = os.path.abspath(arguments[0])
    programs = program_table.names(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    missing = [p for p in programs if not os.access(os.path.join(bin_dir, p), os.X_OK)]
    if missing:
        print("FAILED: not built in %s: %s" % (bin_dir, ", ".join(missing)))
        return 1
    failed = 0
    with tempfile.TemporaryDirectory() as workdir:
        tmux = Tmux(workdir)
        try:
            for title, test in chosen:
                started = time.monotonic()
                try:
                    test(tmux, bin_dir)
                    print("ok     %s (%.1f s)" % (title, time.monotonic() - started))
                except Failure as e:
                    failed += 1
                    print("FAILED %s: %s" % (title, e))
        finally:
            tmux.kill_server()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
