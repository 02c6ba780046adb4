#!/bin/sh
# The code above the hosts (screen/ and the three programs) is one code base
# for every host, the browser's included: it must compile with em++ too.
# Skipped (77) where em++ is not installed.
set -eu
root="$1"
command -v em++ >/dev/null 2>&1 || { echo "em++ not installed: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for source in "$root"/screen/*.cpp "$root"/hats/*.cpp "$root"/dice/*.cpp "$root"/galton/*.cpp; do
  em++ -std=c++20 -Wall -Wextra -Werror -I"$root" -c "$source" -o "$out/$(basename "$source").o"
done
echo "compiled with $(em++ --version | head -1)"
