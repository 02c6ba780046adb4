#!/bin/sh
# The release files are reproducible: builds the release of this checkout's
# commit again in a fresh clone in another folder, with the README's
# commands, and compares its files byte for byte with those of this
# checkout's build/release/<version>/ (made by `cmake --build --preset
# default --target release` before). Usage: sh scripts/check-release.sh
set -eu
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
first=$PWD/build/release/$version
[ -s "$first/SHA256SUMS" ] || { echo "$0: no release in $first: cmake --build --preset default --target release" >&2; exit 1; }

scratch=$(mktemp -d /tmp/probability-lab-release.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
git clone --quiet --no-hardlinks . "$scratch/again"
git -C "$scratch/again" checkout --quiet "$(git rev-parse HEAD)"
(cd "$scratch/again" && cmake --preset default >/dev/null && cmake --build --preset default --target release >/dev/null)
second=$scratch/again/build/release/$version

status=0
[ "$(ls "$first")" = "$(ls "$second")" ] || { echo "$0: the two releases hold different files" >&2; status=1; }
for file in "$first"/*; do
  name=$(basename "$file")
  cmp -s "$file" "$second/$name" || { echo "$0: $name differs between $first and $second" >&2; status=1; }
done
[ $status -ne 0 ] || echo "$0: two builds of $(git rev-parse --short HEAD) in two folders give the same $(ls "$first" | wc -l) files"
exit $status
