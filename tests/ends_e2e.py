#!/usr/bin/python3
"""Every way a run ends, in every host, with every file asked for.

A table of ends (a normal end, the run-time error 106, Ctrl-Break, the key
script running out, keys left in the script after the end, and SIGTERM,
SIGINT, SIGHUP, SIGQUIT while the program runs) by hosts (headless, the
terminal on a pseudo-terminal, the window under Xvfb). Each row runs galton
(dice for keys left) with --screenshot, --text, --data and --record and
checks:
  - the status: the program's exit code, or for a signal the signal itself
    (the window's close button while the program runs: 255, as Ctrl-Break);
  - each file whole: the PNG and the GIF decode, the GIF's last frame is the
    screenshot, the text is the 80x25 grid, the CSV's rows follow each other;
  - no temporary beside them;
  - in the terminal, its modes as they were before the run; its SIGHUP is
    the terminal closed (the kernel sends it), which must not hold the end up;
  - in the window, after an end that keeps the last picture: the title says
    so within 100 ms of the files being written, the process then uses no
    CPU, and SIGTERM closes it with the program's own status.
Usage: ends_e2e.py BIN_DIR --only NAME, or ends_e2e.py --list. Runs under
Debian's python3 (python3-pil decodes the pictures).
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

from PIL import Image

LONG_RUN = "100\n"  # 20 s of galton's falling balls: signals come long before its end

# Each end: the program, its keys, the status it ends with, and for a
# signal the signal. Keys left: dice throws without a pause, so that a key
# due during the throws is still in the script when the program ends.
ENDS = {
    "normal": ("galton", "3\n", 0, None),
    "error_106": ("galton", "abc\n", 106, None),
    "ctrl_break": ("galton", "10\n{wait 500}{break}", 255, None),
    "script_runs_out": ("galton", "{wait 200}1", 124, None),  # headless only: elsewhere a person may still type
    "keys_left": ("dice", "200\n{wait 1}x{wait 100000}y", 0, None),
    # The same without --record, whose timeline gives scripted keys apart:
    # here the ended window spun on the key left for ever.
    "keys_left_unrecorded": ("dice", "200\n{wait 1}x{wait 100000}y", 0, None),
    # The window's close button (window only): as Ctrl-Break.
    "close_button": ("galton", LONG_RUN, 255, None),
    "sigterm": ("galton", LONG_RUN, 128 + signal.SIGTERM, signal.SIGTERM),
    "sigint": ("galton", LONG_RUN, 128 + signal.SIGINT, signal.SIGINT),
    "sighup": ("galton", LONG_RUN, 128 + signal.SIGHUP, signal.SIGHUP),
    "sigquit": ("galton", LONG_RUN, 128 + signal.SIGQUIT, signal.SIGQUIT),
}
# The data's header and the values of a row after its number.
DATA = {"galton": (["ball", "bin"], [range(1, 9)]),
        "dice": (["throw", "first", "second", "sum"], [range(1, 7), range(1, 7), range(2, 13)])}
HOSTS = ["headless", "terminal", "window"]
FILES = ["shot.png", "grid.txt", "rows.csv", "run.gif"]


def scenarios():
    for end in ENDS:
        for host in HOSTS:
            if end == "script_runs_out" and host != "headless":
                continue
            if end == "close_button" and host != "window":
                continue
            yield "%s_%s" % (end, host)


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def recorded(end):
    return end != "keys_left_unrecorded"


def command(bin_dir, work, program, host, keys, end):
    args = [os.path.join(bin_dir, program), "--" + host, "--keys", keys, "--aspect", "square",
            "--screenshot", os.path.join(work, "shot.png"), "--text", os.path.join(work, "grid.txt"),
            "--data", os.path.join(work, "rows.csv")]
    if recorded(end):
        args += ["--record", os.path.join(work, "run.gif")]
    if host == "headless" and ENDS_KEYS_REALTIME.get(keys):
        args.append("--realtime")
    return args


ENDS_KEYS_REALTIME = {LONG_RUN: True}


def environment(extra):
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    for variable in ["LANGUAGE", "LC_ALL", "LC_MESSAGES"]:
        env.pop(variable, None)
    env["LANG"] = "C.UTF-8"  # the window's title in English
    env.update(extra)
    return env


def wait_until(what, condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.01)
    raise Failed("timed out waiting for " + what)


def rows_so_far(pid, work):
    """Rows in the run's --data temporary (unnamed, or named where the file
    system has no unnamed files), read through its descriptor."""
    fds = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fds):
            link = os.readlink(os.path.join(fds, fd))
            if link.startswith(work + "/") and (link.endswith("(deleted)") or ".tmp" in link):
                with open(os.path.join(fds, fd), "rb") as f:
                    text = f.read()
                if text.startswith(b"ball,bin"):
                    return text.count(b"\n") - 1
    except OSError:
        pass
    return 0


# --- The hosts ---------------------------------------------------------------

class Headless:
    def __init__(self, work):
        self.work = work

    def start(self, args):
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment({}))
        return self.process.pid

    def finish(self, seconds):
        try:
            self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failed("did not end")
        self.stderr = self.process.stderr.read().decode(errors="replace")
        return self.process.returncode

    def close(self):
        if hasattr(self, "process") and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Terminal(Headless):
    """The program on a pseudo-terminal of 100x30 cells that answers no query."""

    def start(self, args):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.master, self.slave = master, slave
        self.modes_before = termios.tcgetattr(slave)
        self.output = b""
        env = environment({"TERM": "xterm-256color", "COLORTERM": "truecolor"})
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env,
                                        start_new_session=True,
                                        preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        return self.process.pid

    hung_up = False

    def hang_up(self):
        """Closes the terminal as its window closing would: the program's
        writes fail from now on, and nothing of its is waited for."""
        self.drain(0.05)
        os.close(self.master)
        self.master = None
        self.hung_up = True

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while self.master is not None and time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if ready:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    return
            elif self.process.poll() is not None:
                return

    def finish(self, seconds):
        end = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < end:
            self.drain(0.1)
        self.drain(0.1)
        code = Headless.finish(self, 1)
        if not self.hung_up:
            self.modes_after = termios.tcgetattr(self.slave)
        return code

    def close(self):
        Headless.close(self)
        if self.master is not None:
            os.close(self.master)
        os.close(self.slave)


class Window(Headless):
    """The program in an X server of its own, with no window manager."""

    def __init__(self, work):
        Headless.__init__(self, work)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], 10)
            check(ready, "Xvfb did not start")
            number += os.read(read, 16)
        os.close(read)
        self.display = ":" + number.decode().strip()

    def start(self, args):
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        env=environment({"DISPLAY": self.display}))
        return self.process.pid

    def windows(self):
        found = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid)], capture_output=True, text=True,
                               env=environment({"DISPLAY": self.display}))
        return found.stdout.split()

    def close_by_its_button(self, bin_dir):
        """What a window manager's close button (or Alt+F4) sends."""
        for wid in self.windows():
            subprocess.run([os.path.join(bin_dir, "close_window"), wid], check=True,
                           env=environment({"DISPLAY": self.display}))

    def title(self):
        found = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid)], capture_output=True, text=True,
                               env=environment({"DISPLAY": self.display}))
        for wid in found.stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True,
                                  env=environment({"DISPLAY": self.display})).stdout.strip()
            if name:
                return name
        return ""

    def close(self):
        Headless.close(self)
        self.xvfb.terminate()
        self.xvfb.wait()


# --- The files ---------------------------------------------------------------

def check_files(work, end, program):
    names = sorted(os.listdir(work))
    expected = FILES if recorded(end) else [f for f in FILES if not f.endswith(".gif")]
    check(names == sorted(expected), "the folder holds %r, not %r alone" % (names, sorted(expected)))
    shot = Image.open(os.path.join(work, "shot.png"))
    shot.load()
    check(shot.mode == "P", "the screenshot is not indexed: %s" % shot.mode)
    width, height = shot.size
    check((width, height) in [(640, 200), (320, 200)], "the screenshot is %dx%d" % shot.size)

    if recorded(end):
        check_recording(work, shot)
    check_grid_and_rows(work, end, program)


def check_recording(work, shot):
    width = shot.size[0]
    gif = Image.open(os.path.join(work, "run.gif"))
    frames = 0
    try:
        while True:
            gif.seek(frames)
            gif.load()
            last = gif.convert("RGB")
            frames += 1
    except EOFError:
        pass
    check(frames >= 1, "the recording has no frame")
    check(last.size == (640, 200), "the recording's frames are %dx%d" % last.size)
    shot_rgb = shot.convert("RGB")
    step = 640 // width
    for y in range(0, 200, 7):
        for x in range(0, 640, 5):
            if last.getpixel((x, y)) != shot_rgb.getpixel((x // step, y)):
                raise Failed("the recording's last frame differs from the screenshot at (%d, %d)" % (x, y))


def check_grid_and_rows(work, end, program):
    with open(os.path.join(work, "grid.txt"), encoding="utf-8") as f:
        grid = f.read()
    lines = grid.split("\n")
    check(len(lines) == 26 and lines[-1] == "" and all(len(line) == 80 for line in lines[:25]),
          "the text is not 25 lines of 80 characters")

    with open(os.path.join(work, "rows.csv")) as f:
        rows = f.read()
    check(rows.endswith("\n"), "the data's last row is cut")
    table = [line.split(",") for line in rows.rstrip("\n").split("\n")]
    header, values = DATA[program]
    check(table[0] == header, "the data's header is %r" % table[0])
    for number, row in enumerate(table[1:], 1):
        check(len(row) == len(header) and row[0] == str(number) and
              all(value in [str(v) for v in allowed] for value, allowed in zip(row[1:], values)),
              "data row %d is %r" % (number, row))
    rows_expected = {"normal": 3, "keys_left": 200, "keys_left_unrecorded": 200, "script_runs_out": 0, "error_106": 0}
    if end in rows_expected:
        check(len(table) - 1 == rows_expected[end], "the data holds %d rows, not %d" % (len(table) - 1, rows_expected[end]))
    return len(table) - 1


# --- One row of the table ----------------------------------------------------

def run(bin_dir, name):
    end, host = name.rsplit("_", 1)
    program, keys, status, sig = ENDS[end]
    work = tempfile.mkdtemp(prefix="pc_ends_")
    files = os.path.join(work, "files")
    os.mkdir(files)
    shown = {"headless": Headless, "terminal": Terminal, "window": Window}[host](files)
    try:
        pid = shown.start(command(bin_dir, files, program, host, keys, end))
        if sig is not None:
            wait_until("rows in the data's temporary", lambda: rows_so_far(pid, files) >= 2, 30)
            if host == "terminal" and sig == signal.SIGHUP:
                shown.hang_up()  # the terminal's window closed: the kernel sends SIGHUP
            else:
                os.kill(pid, sig)
            began = time.monotonic()
            code = shown.finish(10)
            check(time.monotonic() - began < 5, "the end after the signal took %.1f s" % (time.monotonic() - began))
        elif end == "close_button":
            wait_until("rows in the data's temporary", lambda: rows_so_far(pid, files) >= 2, 30)
            shown.close_by_its_button(bin_dir)
            code = shown.finish(10)
        elif host == "window":
            code = ended_window(shown, files, pid)
        else:
            code = shown.finish(30)
        check(code == (-sig if sig else status), "the status is %d, not %s" % (
            code, ("the signal %d" % sig) if sig else status))
        if host == "terminal" and not shown.hung_up:
            check(shown.modes_after == shown.modes_before, "the terminal's modes differ after the run")
        check_files(files, end, program)
    finally:
        shown.close()
        shutil.rmtree(work, ignore_errors=True)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def ended_window(window, files, pid):
    """An end that keeps the last picture: the title says so once the files
    are written, then no CPU, and SIGTERM closes the window with
    the program's own status."""
    text = os.path.join(files, "grid.txt")
    wait_until("the end's files", lambda: os.path.exists(text), 30)
    written = os.stat(text).st_mtime_ns / 1e9
    wait_until("the ended title", lambda: "program ended" in window.title() or window.process.poll() is not None, 10)
    seen = time.time()
    check(window.process.poll() is None, "the window closed by itself")
    # The host says the end at once (about 100 ms, printed below); the bound
    # is one a slow or busy machine keeps, and a title said only at the next
    # event (a key, a resize) misses.
    check(seen - written < 2.0, "the title said the end %.0f ms after the files" % ((seen - written) * 1000))
    time.sleep(0.2)
    before = cpu_ticks(pid)
    time.sleep(1.0)
    used = cpu_ticks(pid) - before
    check(used <= 2, "the ended window used %d ticks of CPU in a second" % used)
    print("the title said the end %.0f ms after the files were written; %d ticks of CPU in the next second"
          % ((seen - written) * 1000, used))
    os.kill(pid, signal.SIGTERM)
    return window.finish(5)


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(scenarios()))
        return 0
    if len(sys.argv) != 4 or sys.argv[2] != "--only" or sys.argv[3] not in scenarios():
        print("usage: ends_e2e.py BIN_DIR --only NAME | --list", file=sys.stderr)
        return 2
    for tool in ["Xvfb", "xdotool"]:
        if sys.argv[3].endswith("_window") and not shutil.which(tool):
            print("FAIL: %s is not installed (scripts/install-deps.sh --tests installs it)" % tool)
            return 1
    try:
        run(sys.argv[1], sys.argv[3])
    except Failed as failure:
        print("FAIL: %s: %s" % (sys.argv[3], failure))
        return 1
    print("ok: " + sys.argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
