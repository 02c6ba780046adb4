#!/bin/sh
# A program is its folder of code and its row in the table of programs: this
# copies the source tree, adds a small fourth program (a title, one integer
# prompt, a picture), its row and its summary's Italian translation, builds
# the copy, and checks that the program, its menu entry, manual pages, icons
# and metainfo appear, that the package's checks pass with it, and, where
# emscripten is installed, that its page and its entry in the index appear
# (said when they are not checked).
# Usage: fourth_program.sh SOURCE_DIR WORK_DIR
#   WORK_DIR: an empty or missing folder for the copy (emptied first).
set -eu
source_dir=$(cd "$1" && pwd -P)
work=$2
fail() { echo "fourth_program: $*" >&2; exit 1; }

# --- The copy: the tree's files as git sees them, committed or not (in a
# tree that is no git work tree of its own, as from the source tarball, every
# file but the build folders).
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
tree=$work/tree
mkdir -p "$tree"
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ]; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
     tar --null -T - -cf -) | (cd "$tree" && tar -xf -)
else
  (cd "$source_dir" && tar --exclude='./build*' -cf - .) | (cd "$tree" && tar -xf -)
fi
[ -f "$tree/programs.cmake" ] || fail "the copy of $source_dir has no programs.cmake"

# --- The fourth program: its folder, its row, its summary in Italian.
mkdir -p "$tree/circles"
cat > "$tree/circles/circles.cpp" <<'PROGRAM'
// As many circles as asked for: the table of programs' fourth program.
#include <cstdint>

#include "crt.h"
#include "graph3.h"
#include "runtime.h"
#include "start.h"

static std::int16_t circleCount = 0;

static void MainBlock() {
    GraphColorMode();
    GotoXY(2, 2);
    Write("CERCHI");
    do {
        GotoXY(2, 4);
        Write("quanti? ");
        Read(circleCount);
    } while (circleCount < 1 || circleCount > 9);
    for (int circle = 1; circle <= circleCount; ++circle) Circle(30 * circle, 120, 10, 1);
}

int main(int argc, char* argv[]) {
    return pc::run_program(argc, argv,
                           {.name = PC_PROGRAM_NAME, .summary = PC_PROGRAM_SUMMARY, .lesson = PC_PROGRAM_LESSON},
                           MainBlock);
}
PROGRAM
cat >> "$tree/programs.cmake" <<'ROW'

pc_program(circles
  LESSON "Cerchi"
  TITLE "Circles"
  SUMMARY "circles: as many as asked for"
  CATEGORIES Education Math
  PICTURE_KEYS "3\\n"
  ICON_KEYS "3\\n"
  BENCH_KEYS "9\\n")
ROW
cat >> "$tree/po/it.po" <<'TRANSLATION'

#: programs.cmake
msgid "circles: as many as asked for"
msgstr "cerchi: quanti se ne chiedono"
TRANSLATION

# --- The native build, without the test suite (the package's checks are run
# below on their own); its picture made as a new program's is.
cd "$tree"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
log=$work/build.log
{ cmake --preset default -DPC_BUILD_TESTS=OFF && cmake --build --preset default -j "$jobs"; } >"$log" 2>&1 ||
  { tail -40 "$log" >&2; fail "the copy with a fourth program does not build (all of it in $log)"; }
sh scripts/program_pictures.sh build/bin
[ -s docs/circles.png ] || fail "no docs/circles.png"

# --- What appears for it.
build/bin/circles --headless --keys '3\n' --text "$work/circles.txt" || fail "circles ended with $?"
grep -q 'CERCHI' "$work/circles.txt" || fail "circles' screen has no title: $(cat "$work/circles.txt")"
LANGUAGE=it build/bin/circles --help | head -1 | grep -qx 'circles - cerchi: quanti se ne chiedono' ||
  fail "circles --help in Italian: $(LANGUAGE=it build/bin/circles --help | head -1)"
generated=build/packaging/generated
for page in man/man1/circles.1.gz man/it/man1/circles.1.gz; do
  [ -s "$generated/$page" ] || fail "no manual page $page"
done
zcat "$generated/man/man1/dice.1.gz" | grep -q 'circles (1)' || fail "dice's manual page does not name circles"
entry=$(ls "$generated"/*.circles.desktop) || fail "no menu entry"
grep -qx 'Name\[it\]=Cerchi' "$entry" && grep -qx 'Comment\[it\]=Cerchi: quanti se ne chiedono' "$entry" &&
  grep -qx 'StartupWMClass=circles' "$entry" || fail "the menu entry: $(cat "$entry")"
for size in 16 32 48 64 128 256; do
  [ -s "$generated/icons/${size}x$size/$(basename "$entry" .desktop).png" ] || fail "no icon at $size"
done
grep -q "<binary>circles</binary>" "$generated"/*.metainfo.xml || fail "the metainfo does not name circles"
[ -x build/bin/circles_run_bench ] || fail "no benchmark of circles"

# --- The package's checks, with it.
version=$(sed -n 's/^project(probability_lab VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
app_id=$(sed -n 's/^set(PC_APP_ID \([^ )]*\)).*/\1/p' packaging/CMakeLists.txt)
for check in build contents lintian installed manual icons; do
  python3 tests/package_check.py "$check" "$tree/build" "$tree" "$version" "$app_id" ||
    fail "the package's check '$check' fails with a fourth program"
done
python3 tests/docs_vocabulary.py "$generated"/man/man1/circles.1.gz "$generated"/man/it/man1/circles.1.gz

# --- Its page and its entry in the index, where emscripten is installed.
if ! command -v emcmake >/dev/null 2>&1; then
  echo "fourth_program: emscripten is not installed: its page and index entry not checked"
  echo "fourth_program: the fourth program appears everywhere else"
  exit 0
fi
{ emcmake cmake --preset web && cmake --build --preset web -j "$jobs"; } >"$log" 2>&1 ||
  { tail -40 "$log" >&2; fail "the browser edition with a fourth program does not build"; }
[ -s build-web/bin/circles.html ] || fail "no page circles.html"
grep -q '<title>Cerchi' build-web/bin/circles.html || fail "circles.html is not titled with its lesson"
grep -q '<a href="circles.html"><img src="data:image/png;base64,[A-Za-z0-9+/=]*" alt="Cerchi' build-web/bin/index.html &&
  grep -q '>Cerchi: quanti se ne chiedono.</p>' build-web/bin/index.html ||
  fail "the index has no entry for circles"
echo "fourth_program: the fourth program appears everywhere, its page and index entry included"
