#!/bin/sh
# The browser edition end to end (web_e2e.cjs): builds the pages with
# emscripten into build-web/ and drives them in Debian's Chromium through
# playwright-core. Skipped (77) only where Chromium is not installed; any
# other missing piece fails, naming what installs it.
# Usage: web_e2e.sh SOURCE_DIR NATIVE_BIN_DIR [--pages | --only NAME]
#   builds the pages and runs every test; with --pages only builds them, with
#   --only runs the one test named on the pages already built (ctest builds
#   them once, then runs each test as its own entry).
# web_e2e.sh --list names the tests.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --list ]; then
    # The tests are declared as a run declares them (from the table of programs).
    SOURCE_DIR=$(dirname "$here") WEB_E2E_LIST=1 exec node "$here/web_e2e.cjs"
fi
source_dir=$1
native_bin=$2
mode=${3:-all}
case $mode in
    all|--pages) ;;
    --only) export WEB_E2E_ONLY="${4:?web_e2e.sh: --only needs a name}" ;;
    *) echo "web_e2e: unknown option $mode" >&2; exit 2 ;;
esac

chromium=$(command -v chromium || true)
if [ -z "$chromium" ]; then
    echo "web_e2e: chromium is not installed (scripts/install-deps.sh --tests installs it): skipped"
    exit 77
fi
missing() {
    echo "web_e2e: $1 is missing; scripts/install-deps.sh --tests installs it" >&2
    exit 1
}
command -v node >/dev/null || missing node
command -v npm >/dev/null || missing npm
command -v emcmake >/dev/null || missing "emscripten (emcmake)"
node_modules=$(npm root -g)
[ -d "$node_modules/playwright-core" ] || missing "playwright-core (npm, global)"
[ -f "$node_modules/axe-core/axe.min.js" ] || missing "axe-core (npm, global)"

# The pages, built (or brought up to date) as the README says.
cd "$source_dir"
if [ "$mode" != --only ]; then
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    if ! { [ -f build-web/build.ninja ] || emcmake cmake --preset web >"$log" 2>&1; } ||
       ! cmake --build --preset web >>"$log" 2>&1; then
        cat "$log" >&2
        echo "web_e2e: the web build failed" >&2
        exit 1
    fi
    [ "$mode" = --pages ] && exit 0
fi

NODE_PATH=$node_modules SOURCE_DIR=$source_dir WEB_PAGES=$source_dir/build-web/bin NATIVE_BIN=$native_bin CHROMIUM=$chromium \
    exec node --test "$source_dir/tests/web_e2e.cjs"
