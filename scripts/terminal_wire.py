#!/usr/bin/python3
"""What the terminal host costs on the wire, measured (not a test).

Runs galton in each graphics mode on a pseudo-terminal of 80x25 cells of
9x17 pixels (DejaVu Sans Mono 11 pt in xterm), reading its output as a
terminal would, at full speed or limited to a rate (a slow link), and
reports for each mode: the bytes sent per second of program time, the
program time against the headless run's, and the time from Ctrl+C to the end
of the process.

Usage: terminal_wire.py BIN_DIR [BALLS [LIMIT_BYTES_PER_SECOND]]
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

COLS, ROWS, CELL_W, CELL_H = 80, 25, 9, 17


def program_ms(stderr):
    m = re.search(r"program time (\d+) ms", stderr)
    return int(m.group(1)) if m else -1


def run(bin_dir, mode, balls, limit, break_after=None):
    """Returns (bytes read, program ms, ms from Ctrl+C to the end or None)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, COLS * CELL_W, ROWS * CELL_H))
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    err_r, err_w = os.pipe()
    proc = subprocess.Popen([os.path.join(bin_dir, "galton"), "--terminal", "--terminal-graphics", mode, "--stats",
                             "--keys", "%d\n" % balls], stdin=slave, stdout=slave, stderr=err_w, env=env,
                            start_new_session=True)
    os.close(slave)
    os.close(err_w)
    total, started, broke_at, ended_at = 0, time.monotonic(), None, None
    budget, last = 0.0, time.monotonic()
    while True:
        now = time.monotonic()
        if break_after is not None and broke_at is None and now - started >= break_after:
            os.write(master, b"\x03")
            broke_at = now
        if limit:
            budget = min(budget + (now - last) * limit, limit * 0.05)
            last = now
            if budget < 1024:
                time.sleep(0.005)
                if proc.poll() is not None and ended_at is None:
                    ended_at = time.monotonic()
                continue
        ready, _, _ = select.select([master], [], [], 0.005)
        if ready:
            try:
                data = os.read(master, int(budget) if limit else 65536)
            except OSError:
                break
            total += len(data)
            budget -= len(data)
        if proc.poll() is not None:
            if ended_at is None:
                ended_at = time.monotonic()
            if not ready:
                break
    proc.wait()
    if ended_at is None:
        ended_at = time.monotonic()
    stderr = os.read(err_r, 65536).decode(errors="replace")
    os.close(err_r)
    os.close(master)
    return total, program_ms(stderr), None if broke_at is None else (ended_at - broke_at) * 1000


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    bin_dir = sys.argv[1]
    balls = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    limit = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    headless = subprocess.run([os.path.join(bin_dir, "galton"), "--headless", "--stats", "--keys", "%d\n" % balls],
                              capture_output=True, text=True)
    base = program_ms(headless.stderr)
    print("galton, %d balls, headless program time %d ms; link %s" % (
        balls, base, "%d bytes/s" % limit if limit else "unlimited"))
    for mode in ("symbols", "sixel", "kitty"):
        sent, ms, _ = run(bin_dir, mode, balls, limit)
        _, _, stop = run(bin_dir, mode, 1499, limit, break_after=3.0)
        print("%-8s %9d bytes  %7.1f KB per s of program time  program time %6d ms (%+.1f %%)  Ctrl+C to end %4.0f ms" % (
            mode, sent, sent / 1024 / (ms / 1000), ms, 100.0 * (ms - base) / base, stop))
    return 0


if __name__ == "__main__":
    sys.exit(main())
