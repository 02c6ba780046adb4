#!/bin/sh
# Installs the Debian package that `cmake --build --preset default --target
# package` left in build/ as a school's machine would (apt-get, as root),
# checks the programs of the table of programs, their manual pages, menu entries, icons and
# metainfo where the system keeps them, then removes the package and checks
# that nothing of it is left. For a fresh machine (CI): it installs into /usr.
set -eu
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

deb=$(ls build/probability-lab_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
apt-get install -y "./$deb"
files=$(dpkg -L probability-lab)

fail() { echo "$0: $*" >&2; exit 1; }

# The programs and the keys of a short run of each that ends by itself, from
# the table of programs.
table=$(cmake -DPRINT=ICON_KEYS -P cmake/program_table.cmake)
[ -n "$table" ] || fail "the table of programs lists no program"
tab=$(printf '\t')
printf "%s\n" "$table" | while IFS=$tab read -r program keys; do
  "$program" --headless --keys "$keys" || fail "$program ended with $?"
done

for program in $(printf "%s\n" "$table" | cut -f1); do
  [ "$(command -v $program)" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  [ "$($program --version | head -n 1)" = "$program $version" ] || fail "$program --version: $($program --version)"
  # man finds the page by name; groff's warnings go to standard error.
  page=$(MANWIDTH=80 man --warnings -P cat "$program" 2>/tmp/man-warnings.$$) || fail "man $program failed"
  [ ! -s /tmp/man-warnings.$$ ] || fail "man $program: $(cat /tmp/man-warnings.$$)"
  echo "$page" | grep -q "^EXIT STATUS" || fail "man $program has no EXIT STATUS"
  # In Italian: the platform's texts from the installed catalogue, and the Italian page.
  LOCPATH=$PWD/build/locale LANG=it_IT.UTF-8 $program --help | grep -q "^Uso: $program " || fail "$program --help is not Italian under it_IT.UTF-8"
  LOCPATH=$PWD/build/locale LANG=it_IT.UTF-8 MANWIDTH=80 man -P cat "$program" 2>/dev/null | grep -q "^CODICI DI USCITA" ||
    fail "man $program under it_IT.UTF-8 is not the Italian page"
  entry=$(ls /usr/share/applications/*."$program".desktop)
  desktop-file-validate "$entry" || fail "$entry does not validate"
  [ "$(ls /usr/share/icons/hicolor/*/apps/*."$program".png | wc -l)" -eq 6 ] || fail "$program has not 6 icons"
done
rm -f /tmp/man-warnings.$$
appstreamcli validate --no-net /usr/share/metainfo/*.probability_lab.metainfo.xml

apt-get remove -y probability-lab
for file in $files; do
  [ -d "$file" ] || [ ! -e "$file" ] || fail "$file is left after apt-get remove"
done
# With no configuration files of its own, the package leaves no trace in dpkg either.
! dpkg-query -W probability-lab 2>/dev/null || fail "dpkg still knows probability-lab"
echo "$0: the package installs, works and goes away again"
