#!/bin/sh
# Makes a program's icons. The small ones (up to 48 pixels) are its
# pictogram, PROSE_DIR/icon.xpm: a pixel grid in its screen's colours,
# enlarged by whole factors, so that the menu and the taskbar show what the
# lesson is about. The larger ones are cut from its own screen: one short
# headless run with --screenshot, then for every size the crop that
# PROSE_DIR/icon_crops.txt gives ("size x y across down": size/across by
# size/down screen pixels from x, y, each made an across by down block), or
# where it has none, at the smallest whole factor, the square from the top
# left corner of what the screen shows (its title, most often). A
# program with no pictogram has crops at every size. The 640x200 screen's
# pixels are tall on the old monitor, so a crop may be scaled twice as much
# downwards as across.
# Usage: make_icons.sh PROGRAM KEYS PROSE_DIR OUTDIR ICON_NAME SIZE...
# Writes OUTDIR/<size>x<size>/ICON_NAME.png for every SIZE. CONVERT and
# IDENTIFY name ImageMagick's tools when they are not on the PATH as such.
set -eu
convert=${CONVERT:-convert} identify=${IDENTIFY:-identify}
program=$1 keys=$2 prose=$3 outdir=$4 icon=$5
shift 5
name=$(basename "$program")
mkdir -p "$outdir"
screen=$outdir/$name-screen.png
# A fixed clock: the same picture on every build.
"$program" --headless --keys "$keys" --clock 10:00:00.00 --screenshot "$screen"
read -r width height <<SIZE
$("$identify" -format '%w %h' "$screen")
SIZE
# Where what the screen shows begins: the box that -trim would keep, WxH+X+Y.
shown=$("$convert" "$screen" -format '%@' info:)
shown=${shown#*+}
shown_x=${shown%%+*} shown_y=${shown#*+}
pictogram=$prose/icon.xpm
crops=$prose/icon_crops.txt

# Prints "x y across down" for an icon of `size` cut from the screen.
crop_for() {
  if [ -f "$crops" ]; then
    line=$(awk -v s="$1" '$1 == s { print $2, $3, $4, $5; n++ } END { exit n > 1 }' "$crops") || {
      echo "$0: $crops has two lines for $1" >&2
      exit 1
    }
    if [ -n "$line" ]; then echo "$line"; return; fi
  fi
  factor=1
  while [ $((height * factor)) -lt "$1" ]; do factor=$((factor * 2)); done
  side=$(($1 / factor))
  x=$((shown_x < width - side ? shown_x : width - side))
  y=$((shown_y < height - side ? shown_y : height - side))
  echo $x $y $factor $factor
}

# -sample repeats pixels (no smoothing); -strip leaves out the dates that
# would make every build's file differ; PNG: whatever the input was.
for size in "$@"; do
  mkdir -p "$outdir/${size}x$size"
  out=$outdir/${size}x$size/$icon.png
  if [ "$size" -le 48 ] && [ -f "$pictogram" ]; then
    grid=$("$identify" -format '%w' "$pictogram")
    if [ $((size % grid)) -ne 0 ]; then
      echo "$0: $pictogram: its $grid pixels do not divide $size" >&2
      exit 1
    fi
    "$convert" "$pictogram" -sample "$((size / grid * 100))%" -strip "PNG:$out.tmp$$"
  else
    crop=$(crop_for "$size")
    read -r x y across down <<CROP
$crop
CROP
    if [ $((size % across)) -ne 0 ] || [ $((size % down)) -ne 0 ]; then
      echo "$0: $name $size: $across and $down must divide $size" >&2
      exit 1
    fi
    "$convert" "$screen" -crop "$((size / across))x$((size / down))+$x+$y" +repage \
            -sample "$((across * 100))%x$((down * 100))%" -strip "PNG:$out.tmp$$"
  fi
  got=$("$identify" -format '%wx%h' "$out.tmp$$")
  if [ "$got" != "${size}x$size" ]; then
    rm -f "$out.tmp$$"
    echo "$0: $name $size: an icon of $got (a crop that leaves the screen, or a grid that is not square)" >&2
    exit 1
  fi
  mv "$out.tmp$$" "$out"
done
