#!/bin/sh
# Makes one program's manual page with help2man from its own --help and
# --version, and pages of our own for what --help does not say or says for
# developers (each INCLUDE.h2m in turn: what the table of programs gives, the
# program's own sections, what every program shares).
# Usage: make_manual_page.sh PROGRAM LANG EPOCH OUTPUT.1.gz INCLUDE.h2m...
#   LANG: "en", or a language whose --help the program gives with LANGUAGE=LANG
#         (help2man's own headings in that language come from its locale
#         LANG_LANG.UTF-8, it_IT.UTF-8 for "it", found where LOCPATH says);
#   EPOCH: the release date (seconds), so the page does not carry the build's day.
# The page depends on nothing of the machine that builds it: the program's
# --help is the same with or without a display or a terminal, and the
# environment that could change it is set here.
set -eu
program=$1 lang=$2 epoch=$3 output=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$(dirname "$output")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The options this program takes, as its --help lists them: the includes'
# OPTIONS sections keep only those (page_options.awk).
options=$("$program" --help | sed -n 's/^  \(-h,\)\{0,1\}\(--[a-z-]*\).*/\1 \2/p' | tr ',' ' ' | tr '\n' ' ')
# The includes become help2man's options, each one word whatever its path.
count=$#
index=0
for include; do
  index=$((index + 1))
  awk -v OPTIONS="$options" -f "$here/page_options.awk" "$include" > "$work/include$index.h2m"
  set -- "$@" "--include=$work/include$index.h2m"
done
shift "$count"

if [ "$lang" = en ]; then
  language= locale=C.UTF-8
else
  language=$lang locale=${lang}_$(echo "$lang" | tr a-z A-Z).UTF-8
fi
name=$(basename "$program")

# The NAME line is the program's own summary, the first line of --help:
# "hats - the hat problem: ...".
summary=$(LANGUAGE=$language LC_ALL=C.UTF-8 "$program" --help | sed -n "1s/^$name - //p")
if [ -z "$summary" ]; then
  echo "$0: '$name --help' has no first line '$name - summary'" >&2
  exit 1
fi

# help2man names the page after the program it runs: a stand-in of the same
# name that passes --help through help_for_manual.awk.
cat > "$work/$name" <<STANDIN
#!/bin/sh
if [ "\$1" = --help ]; then
  "$program" --help | awk -v program="$name" -f "$here/help_for_manual.awk"
else
  exec "$program" "\$@"
fi
STANDIN
chmod +x "$work/$name"
env -i PATH="$PATH" ${LOCPATH:+"LOCPATH=$LOCPATH"} SOURCE_DATE_EPOCH="$epoch" LANGUAGE="$language" LC_ALL=C.UTF-8 \
  help2man --no-info --no-discard-stderr --section=1 --locale="$locale" \
           --name="$summary" "$@" --output="$work/page" "$work/$name"
# The screens' own texts, quoted whole, are long words, and groff's
# hyphenation knows English only: the page's lines are left-aligned and no
# word is hyphenated, so that no text is cut where it should not be and no
# line is stretched around one.
sed '/^\.TH /a .ad l\
.nh' "$work/page" > "$work/ragged"
gzip -9 -n -c "$work/ragged" > "$work/page.gz"
mv "$work/page.gz" "$output"
