#!/bin/sh
# The layers stay apart: only screen/hosts/ meets the outside world (SDL,
# libchafa, libpng, emscripten, terminals), and no program names a host.
set -u
root="$1"
status=0
outside=$(grep -rlE '#include *[<"](SDL|chafa|png|emscripten|termios)' \
  "$root/screen" "$root/hats" "$root/dice" "$root/galton" --include='*.cpp' --include='*.h' | grep -v "^$root/screen/hosts/")
if [ -n "$outside" ]; then
  echo "outside-world headers included outside screen/hosts/:"; echo "$outside"; status=1
fi
programs=$(grep -rlE '#include *"screen/(hosts/|machine|platform|host\.h)' "$root/hats" "$root/dice" "$root/galton")
if [ -n "$programs" ]; then
  echo "programs reaching below the services:"; echo "$programs"; status=1
fi
exit $status
