#!/usr/bin/python3
"""The terminal host over an SSH login on a slow link, measured (not a test).

Starts an sshd of its own on a free port of 127.0.0.1, with its own keys and
configuration in a temporary folder (no system file touched), and logs in to
it with ssh through a ProxyCommand (this script again, with --relay) that
carries the server's bytes at a set rate, and each way after a set delay.
ssh runs on a pseudo-terminal of 80x25 cells of 9x17 pixels read by a
terminal simulated here, which answers the host's queries as it reads them.
For each link and mode, galton (BALLS balls) is measured:

 - its program time against the headless run's,
 - the seconds from the program's end to the last picture on the terminal,
 - the seconds from Ctrl+C (typed 3 s into a run of 1499 balls) to the end
   of the login, when the prompt comes back,
 - the pictures and bytes the host sent (its --stats),
 - what reached the login's shell after the end (the answers that came
   late, which must be none), where --late is given.

It needs openssh-server (sshd) and says it is skipped where that is absent.
Debian's package starts a system sshd on port 22 as it is installed (where
the system's services may start); this script never uses that one. Run as
root, the sshd runs in a mount namespace of its own (unshare) with an empty
/run/sshd there, which sshd wants for its privilege separation.

Usage: terminal_ssh.py BIN_DIR [--balls N] [--rates 9600,32000,125000]
                               [--delay-ms MS] [--modes symbols,sixel,kitty] [--late]
       terminal_ssh.py --relay RATE DELAY_MS HOST PORT   (the ProxyCommand)
"""
import argparse
import fcntl
import os
import pty
import queue
import re
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

COLS, ROWS, CELL_W, CELL_H = 80, 25, 9, 17
SKIPPED = 77


# --- the link: the ProxyCommand ------------------------------------------------------

def relay(rate, delay_ms, host, port):
    """Carries ssh's bytes to the server after `delay_ms`, and the server's
    back at `rate` bytes a second, each byte `delay_ms` after the link has
    carried it: a slow link far away. What the link has not carried yet
    waits here, as it would in the server's buffers."""
    sock = socket.create_connection((host, port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    delay = delay_ms / 1000.0

    def carry(read, write, paced):
        due_queue = queue.Queue()

        def deliver():
            while True:
                due, data = due_queue.get()
                if data is None:
                    return
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                write(data)
        writer = threading.Thread(target=deliver, daemon=True)
        writer.start()
        link_free = time.monotonic()
        while True:
            data = read()
            if not data:
                break
            now = time.monotonic()
            if paced:
                link_free = max(link_free, now) + len(data) / rate
                due_queue.put((link_free + delay, data))
            else:
                due_queue.put((now + delay, data))
        due_queue.put((0, None))
        writer.join()

    def up_done():
        try:
            sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass
    up = threading.Thread(target=lambda: (carry(lambda: os.read(0, 65536), sock.sendall, False), up_done()),
                          daemon=True)
    up.start()
    # Small reads, so that each piece is timed on its own.
    carry(lambda: sock.recv(1024), lambda data: os.write(1, data), True)
    return 0


# --- the sshd of our own ---------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, workdir):
        self.d = workdir
        self.port = free_port()
        for name in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(self.d, name)],
                           check=True)
        shutil.copy(os.path.join(self.d, "user_key.pub"), os.path.join(self.d, "authorized_keys"))
        config = os.path.join(self.d, "sshd_config")
        with open(config, "w") as f:
            f.write("\n".join([
                "Port %d" % self.port, "ListenAddress 127.0.0.1", "HostKey %s/host_key" % self.d,
                "AuthorizedKeysFile %s/authorized_keys" % self.d, "PidFile %s/sshd.pid" % self.d,
                "UsePAM no", "StrictModes no", "PasswordAuthentication no", "KbdInteractiveAuthentication no",
                "PermitRootLogin prohibit-password", "PrintMotd no", "PrintLastLog no", "Banner none",
                "LogLevel ERROR", ""]))
        command = ["/usr/sbin/sshd", "-D", "-e", "-f", config]
        if os.geteuid() == 0:
            # Privilege separation wants /run/sshd: an empty one in a mount
            # namespace of the sshd's own.
            command = ["unshare", "--mount", "sh", "-c",
                       "mount -t tmpfs none /run && mkdir /run/sshd && exec " + " ".join(map(shlex.quote, command))]
        self.log = open(os.path.join(self.d, "sshd.log"), "w")
        self.process = subprocess.Popen(command, stdout=self.log, stderr=self.log, start_new_session=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the sshd did not start (see %s)" % self.log.name)

    def ssh_command(self, rate, delay_ms, remote):
        relay_command = "%s %s --relay %d %d 127.0.0.1 %d" % (
            shlex.quote(sys.executable), shlex.quote(os.path.abspath(__file__)), rate, delay_ms, self.port)
        return ["ssh", "-F", "/dev/null", "-i", os.path.join(self.d, "user_key"), "-o", "IdentitiesOnly=yes",
                "-o", "UserKnownHostsFile=%s/known_hosts" % self.d, "-o", "StrictHostKeyChecking=no",
                "-o", "LogLevel=ERROR", "-o", "ProxyCommand=" + relay_command, "-tt",
                "%s@127.0.0.1" % os.environ.get("USER", "root"), remote]

    def stop(self):
        os.killpg(self.process.pid, signal.SIGTERM)
        self.process.wait()
        self.log.close()


# --- the terminal at our end -------------------------------------------------------------

ANSWERS = {
    "sixel": {b"\x1b[c": b"\x1b[?63;1;2;4;6;9;15;16;22;28c", b"\x1b[?2;1;0S": b"\x1b[?2;0;1000;1000S",
              b"\x1b[?2;4;0S": b"\x1b[?2;0;1000;1000S"},
    "kitty": {b"\x1b[c": b"\x1b[?62;c", b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\": b"\x1b_Gi=31;OK\x1b\\"},
    "symbols": {b"\x1b[c": b"\x1b[?62;c"},
}
COMMON_ANSWERS = {b"\x1b[16t": b"\x1b[6;%d;%dt" % (CELL_H, CELL_W), b"\x1b[5n": b"\x1b[0n"}
QUERY = re.compile(rb"\x1b\[c|\x1b\[\?2;[14];0S|\x1b\[16t|\x1b\[5n|\x1b_Gi=31,[^\x1b]*\x1b\\")


def run_login(server, rate, delay_ms, mode, remote, break_after=None):
    """One login on a terminal that answers as it reads; returns what it saw."""
    answers = {**COMMON_ANSWERS, **ANSWERS[mode]}
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, COLS * CELL_W, ROWS * CELL_H))
    env = dict(os.environ, TERM="xterm-kitty" if mode == "kitty" else "xterm-256color")
    started = time.monotonic()
    proc = subprocess.Popen(server.ssh_command(rate, delay_ms, remote), stdin=slave, stdout=slave, stderr=slave,
                            env=env, start_new_session=True)
    os.close(slave)
    seen = dict(first_query=None, first_byte=None, last_byte=None, broke_at=None, ended=None, bytes=0, pictures=0)
    pending = b""
    while True:
        now = time.monotonic()
        # Ctrl+C `break_after` seconds into the program's run, whatever the login took.
        program_started = seen["first_query"] or seen["first_byte"]
        if (break_after is not None and seen["broke_at"] is None and program_started is not None and
                now - program_started >= break_after):
            os.write(master, b"\x03")
            seen["broke_at"] = now
        ready, _, _ = select.select([master], [], [], 0.01)
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                break
            now = time.monotonic()
            seen["bytes"] += len(data)
            seen["last_byte"] = now
            if seen["first_byte"] is None:
                seen["first_byte"] = now
            pending += data
            end = 0
            for m in QUERY.finditer(pending):
                query = m.group(0)
                if query == b"\x1b[c" and seen["first_query"] is None:
                    seen["first_query"] = now
                if query == b"\x1b[5n":
                    seen["pictures"] += 1
                    seen["last_picture"] = now
                if query in answers:
                    os.write(master, answers[query])
                end = m.end()
            pending = pending[max(end, len(pending) - 64):]
        elif proc.poll() is not None:
            break
    proc.wait()
    seen["ended"] = time.monotonic()
    os.close(master)
    return seen


def program_ms(stderr):
    m = re.search(r"program time (\d+) ms", stderr)
    return int(m.group(1)) if m else -1


def figures(stderr):
    m = re.search(r"(\d+) pictures, (\d+) bytes", stderr)
    return (int(m.group(1)), int(m.group(2))) if m else (-1, -1)


def measure(server, bin_dir, workdir, rate, delay_ms, mode, balls, base_ms):
    stats = os.path.join(workdir, "stats")
    galton = shlex.quote(os.path.join(bin_dir, "galton"))
    remote = "env LC_ALL=C.UTF-8 %s --terminal --terminal-graphics %s --stats --keys '%d\\n' 2> %s" % (
        galton, mode, balls, stats)
    seen = run_login(server, rate, delay_ms, mode, remote)
    with open(stats) as f:
        err = f.read()
    ms = program_ms(err)
    pictures, sent = figures(err)
    # The program's clock starts as the answer to the start's query reaches
    # it (where the host asks none, about as its first bytes come).
    started = seen["first_query"] if seen["first_query"] is not None else seen["first_byte"]
    program_end = started + delay_ms / 1000.0 + ms / 1000.0
    lag = seen.get("last_picture", seen["last_byte"]) - program_end
    remote = remote.replace("'%d\\n'" % balls, "'1499\\n'")
    stopped = run_login(server, rate, delay_ms, mode, remote, break_after=3.0)
    stop_s = stopped["ended"] - stopped["broke_at"]
    print("%-7s %7s B/s %4d ms  program time %6d ms (%+5.2f %%)  last picture %+6.2f s after the end  "
          "Ctrl+C to the prompt %5.2f s  %4d pictures %8d bytes" % (
              mode, rate, delay_ms, ms, 100.0 * (ms - base_ms) / base_ms, lag, stop_s, pictures, sent), flush=True)


def late_answers(server, bin_dir, workdir, delay_ms, mode):
    """dice ending at once over a link `delay_ms` each way; then the login's
    shell reads its terminal for 3 s: what it gets came after the end."""
    leftover = os.path.join(workdir, "leftover")
    remote = ("env LC_ALL=C.UTF-8 %s --terminal --terminal-graphics %s --keys '200\\n' 2>/dev/null; "
              "stty -icanon -echo min 0 time 30; cat -v > %s; stty sane") % (
                  shlex.quote(os.path.join(bin_dir, "dice")), mode, leftover)
    run_login(server, 10**9, delay_ms, mode, remote)
    with open(leftover) as f:
        got = f.read()
    print("%-7s %4d ms each way: the shell after the end read %r" % (mode, delay_ms, got), flush=True)


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--relay":
        return relay(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5]))
    parser = argparse.ArgumentParser(description="The terminal host over an SSH login on a slow link.")
    parser.add_argument("bin_dir")
    parser.add_argument("--balls", type=int, default=100)
    parser.add_argument("--rates", default="9600,32000,125000")
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--modes", default="symbols,sixel,kitty")
    parser.add_argument("--late", action="store_true", help="also: no late answer reaches the shell (250 ms each way)")
    args = parser.parse_args()
    if not os.path.exists("/usr/sbin/sshd") or shutil.which("ssh") is None:
        print("SKIPPED: needs openssh-server and openssh-client (apt-get install openssh-server; "
              "Debian's package starts a system sshd on port 22)")
        return SKIPPED
    bin_dir = os.path.abspath(args.bin_dir)
    headless = subprocess.run([os.path.join(bin_dir, "galton"), "--headless", "--stats", "--keys", "%d\n" % args.balls],
                              capture_output=True, text=True)
    base = program_ms(headless.stderr)
    print("galton, %d balls, headless program time %d ms; 80x25 cells of 9x17 pixels, over ssh" % (args.balls, base))
    workdir = tempfile.mkdtemp(prefix="pc-terminal-ssh-")
    # Stopped from outside: the sshd and the folder still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    server = Server(workdir)
    try:
        for rate in (int(r) for r in args.rates.split(",")):
            for mode in args.modes.split(","):
                measure(server, bin_dir, workdir, rate, args.delay_ms, mode, args.balls, base)
        if args.late:
            for mode in args.modes.split(","):
                late_answers(server, bin_dir, workdir, 250, mode)
    finally:
        server.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
