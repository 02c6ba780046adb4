#!/bin/sh
# The code above the hosts (screen/ and the programs of the table of programs) is one code base
# for every host, the browser's included: it must compile with em++ too, each
# layer with the include path it has in the build.
# Skipped (77) where em++ is not installed.
set -eu
root="$1"
command -v em++ >/dev/null 2>&1 || { echo "em++ not installed: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
values="-I$root/screen/values"
machine="$values -I$root/screen/machine"
services="$machine -I$root/screen/services"
compile() {
  flags="$1"; shift
  for source in "$@"; do
    # shellcheck disable=SC2086
    em++ -std=c++20 -Wall -Wextra -Werror -fexceptions $flags -c "$source" -o "$out/$(basename "$source").o"
  done
}
compile "$values" "$root"/screen/values/*.cpp
compile "$machine" "$root"/screen/machine/*.cpp
compile "$services" "$root"/screen/services/*.cpp
# Each program with its row, as the build gives it (the values do not matter
# to the compiler).
for program in $(cmake -DPRINT=names -P "$root/cmake/program_table.cmake"); do
  compile "$services -DPC_PROGRAM_NAME=\"$program\" -DPC_PROGRAM_LESSON=\"\" -DPC_PROGRAM_SUMMARY=\"\"" \
    "$root/$program"/*.cpp
done
echo "compiled with $(em++ --version | head -1)"
