#!/bin/sh
# Installs the two Debian packages that `cmake --build --preset default
# --target package` left in build/ as schools' machines would (apt-get, as
# root): first probability-lab alone without its recommends, as a server
# has it (the programs run headless and in a terminal, --window names the
# missing package, no menu entry), then with probability-lab-window, as a
# desktop has it (menu entries, icons, metainfo, the window's module); then
# removes both and checks that nothing of them is left. For a fresh machine
# (CI): it installs into /usr.
set -eu
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

core=$(ls build/probability-lab_*_amd64.deb)
window=$(ls build/probability-lab-window_*_amd64.deb)
version=$(dpkg-deb -f "$core" Version)

fail() { echo "$0: $*" >&2; exit 1; }

# Runs a program on a pseudo-terminal of 80x25 cells, as a shell in a
# terminal would; fails unless it drew something and ended with 0.
in_terminal() {
  TERM=xterm-256color LC_ALL=C.UTF-8 /usr/bin/python3 - "$@" <<'PYTHON'
import fcntl, os, pty, struct, subprocess, sys, termios
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
program = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
os.close(slave)
written = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    written += chunk
code = program.wait()
sys.exit(code if code != 0 or len(written) > 2000 else 99)
PYTHON
}

# The programs and the keys of a short run of each that ends by itself, from
# the table of programs.
table=$(cmake -DPRINT=ICON_KEYS -P cmake/program_table.cmake)
[ -n "$table" ] || fail "the table of programs lists no program"
tab=$(printf '\t')

# --- A server: the programs alone.
apt-get install -y --no-install-recommends "./$core"
files=$(dpkg -L probability-lab)
! dpkg-query -W -f '${Status}' probability-lab-window 2>/dev/null | grep -qx 'install ok installed' ||
  fail "probability-lab-window came without recommends"
! ls /usr/share/applications/*.probability_lab.* >/dev/null 2>&1 || fail "menu entries without the window's package"
printf "%s\n" "$table" | while IFS=$tab read -r program keys; do
  "$program" --headless --keys "$keys" || fail "$program ended with $?"
  in_terminal "$program" --terminal --speed 100 --keys "$keys" || fail "$program --terminal ended with $?"
  refused=$(DISPLAY=:0 "$program" --window 2>&1 </dev/null) && fail "$program --window ran without its module"
  echo "$refused" | grep -qF "(the package probability-lab-window has it)" ||
    fail "$program --window does not name the missing package: $refused"
done

for program in $(printf "%s\n" "$table" | cut -f1); do
  [ "$(command -v $program)" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  [ "$($program --version | head -n 1)" = "$program $version" ] || fail "$program --version: $($program --version)"
  # man finds the page by name; groff's warnings go to standard error.
  page=$(MANWIDTH=80 man --warnings -P cat "$program" 2>/tmp/man-warnings.$$) || fail "man $program failed"
  [ ! -s /tmp/man-warnings.$$ ] || fail "man $program: $(cat /tmp/man-warnings.$$)"
  echo "$page" | grep -q "^EXIT STATUS" || fail "man $program has no EXIT STATUS"
  # In Italian (the build's own it_IT.UTF-8): the platform's texts from the
  # installed catalogue, and the Italian page.
  LOCPATH=$PWD/build/locale LANG=it_IT.UTF-8 $program --help | grep -q "^Uso: $program " || fail "$program --help is not Italian under it_IT.UTF-8"
  LOCPATH=$PWD/build/locale LANG=it_IT.UTF-8 MANWIDTH=80 man -P cat "$program" 2>/dev/null | grep -q "^CODICI DI USCITA" ||
    fail "man $program under it_IT.UTF-8 is not the Italian page"
done
rm -f /tmp/man-warnings.$$
[ -s /usr/share/doc/probability-lab/README.md ] && [ -s /usr/share/doc/probability-lab/docs/guida.md ] ||
  fail "the README or the teacher's guide is not in /usr/share/doc/probability-lab"

# --- A desktop: both packages.
apt-get install -y "./$core" "./$window"
files="$files $(dpkg -L probability-lab-window)"
for program in $(printf "%s\n" "$table" | cut -f1); do
  entry=$(ls /usr/share/applications/*."$program".desktop)
  desktop-file-validate "$entry" || fail "$entry does not validate"
  [ "$(ls /usr/share/icons/hicolor/*/apps/*."$program".png | wc -l)" -eq 6 ] || fail "$program has not 6 icons"
  refused=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --window 2>&1 </dev/null) && fail "$program --window ran"
  echo "$refused" | grep -q "no display" || fail "$program --window does not find its module: $refused"
done
appstreamcli validate --no-net /usr/share/metainfo/*.probability_lab.metainfo.xml

apt-get remove -y probability-lab-window probability-lab
for file in $files; do
  [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is left after apt-get remove"
done
# With no configuration files of their own, the packages leave no trace in dpkg either.
for package in probability-lab probability-lab-window; do
  ! dpkg-query -W "$package" 2>/dev/null || fail "dpkg still knows $package"
done
echo "$0: both packages install, work and go away again, the programs' alone too"
