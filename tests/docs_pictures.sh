#!/bin/sh
# The programs' pictures in docs/ (the README's, and the index page's) are
# what scripts/program_pictures.sh makes now, byte for byte: a program whose
# screen changed has its picture made again there.
# Usage: docs_pictures.sh SOURCE_DIR BIN_DIR
set -eu
source_dir=$1 bin=$2
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
sh "$source_dir/scripts/program_pictures.sh" "$bin" "$made"
stale=0
for picture in "$made"/*.png; do
  name=$(basename "$picture")
  if ! cmp -s "$picture" "$source_dir/docs/$name"; then
    echo "docs/$name is not the picture of its row's PICTURE_KEYS: run sh scripts/program_pictures.sh $bin" >&2
    stale=1
  fi
done
[ -n "$(ls "$made")" ] || { echo "no picture made" >&2; exit 1; }
exit $stale
