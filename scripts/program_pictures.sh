#!/bin/sh
# Makes each program's picture, docs/<program>.png (the README's and the
# index page's), from the run of its row's PICTURE_KEYS in the table of
# programs, headless with a fixed clock: the same picture on every machine.
# Usage: sh scripts/program_pictures.sh BIN_DIR [OUT_DIR]
#   BIN_DIR  the programs, built (build/bin)
#   OUT_DIR  where the pictures go (default: docs/ of the source tree)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$1
out=${2:-$root/docs}
mkdir -p "$out"
tab=$(printf '\t')
cmake -DPRINT=PICTURE_KEYS -P "$root/cmake/program_table.cmake" | while IFS=$tab read -r program keys; do
  "$bin/$program" --headless --keys "$keys" --clock 10:00:00.00 --screenshot "$out/$program.png" ||
    { echo "$0: $program --keys '$keys' ended with $?" >&2; exit 1; }
done
