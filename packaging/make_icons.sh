#!/bin/sh
# Makes a program's icons from its own screen: one short headless run with
# --screenshot, then for every size the crop that icon_crops.txt gives,
# scaled by whole factors (every screen pixel a sharp block).
# Usage: make_icons.sh PROGRAM KEYS CROPS OUTDIR ICON_NAME SIZE...
# Writes OUTDIR/<size>x<size>/ICON_NAME.png for every SIZE. CONVERT and
# IDENTIFY name ImageMagick's tools when they are not on the PATH as such.
set -eu
convert=${CONVERT:-convert} identify=${IDENTIFY:-identify}
program=$1 keys=$2 crops=$3 outdir=$4 icon=$5
shift 5
name=$(basename "$program")
mkdir -p "$outdir"
screen=$outdir/$name-screen.png
# A fixed clock: the same picture on every build.
"$program" --headless --keys "$keys" --clock 10:00:00.00 --screenshot "$screen"

for size in "$@"; do
  line=$(awk -v p="$name" -v s="$size" '$1 == p && $2 == s { print; n++ } END { exit n != 1 }' "$crops") || {
    echo "$0: $crops needs exactly one line for $name at $size" >&2
    exit 1
  }
  set -- $line
  x=$3 y=$4 across=$5 down=$6
  if [ $((size % across)) -ne 0 ] || [ $((size % down)) -ne 0 ]; then
    echo "$0: $name $size: $across and $down must divide $size" >&2
    exit 1
  fi
  mkdir -p "$outdir/${size}x$size"
  out=$outdir/${size}x$size/$icon.png
  # -sample repeats pixels (no smoothing); -strip leaves out the dates that
  # would make every build's file differ.
  "$convert" "$screen" -crop "$((size / across))x$((size / down))+$x+$y" +repage \
          -sample "$((across * 100))%x$((down * 100))%" -strip "$out.tmp$$"
  got=$("$identify" -format '%wx%h' "$out.tmp$$")
  if [ "$got" != "${size}x$size" ]; then
    rm -f "$out.tmp$$"
    echo "$0: $name $size: the crop leaves the screen (icon of $got)" >&2
    exit 1
  fi
  mv "$out.tmp$$" "$out"
done
