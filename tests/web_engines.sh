#!/bin/sh
# The browser edition in Firefox ESR and WebKitGTK (web_engines.cjs), on the
# pages that web_e2e.sh --pages built. A scenario whose engine is not
# installed is skipped (77), and says what installs it.
# Usage: web_engines.sh SOURCE_DIR NATIVE_BIN_DIR --only NAME
# web_engines.sh --list names the scenarios.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --list ]; then
    WEB_ENGINES_LIST=1 exec node "$here/web_engines.cjs"
fi
source_dir=$1
native_bin=$2
[ "${3:-}" = --only ] || { echo "usage: web_engines.sh SOURCE_DIR NATIVE_BIN_DIR --only NAME" >&2; exit 2; }
name=${4:?web_engines.sh: --only needs a name}

node_modules=$(npm root -g)
skip() {
    echo "web_engines: $1 is not installed (scripts/install-deps.sh --tests installs it): $name skipped"
    exit 77
}
case $name in
    firefox_*)
        [ -x /usr/bin/firefox-esr ] || skip "Firefox ESR (firefox-esr)"
        [ -d "$node_modules/puppeteer-core" ] || skip "puppeteer-core (npm, global)" ;;
    webkit_*)
        command -v WebKitWebDriver >/dev/null || skip "WebKitWebDriver (webkit2gtk-driver)"
        [ -x /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser ] || skip "WebKitGTK's MiniBrowser (webkit2gtk-driver)"
        command -v Xvfb >/dev/null || skip "Xvfb (xvfb)" ;;
esac
[ -f "$source_dir/build-web/bin/galton.html" ] || { echo "web_engines: no pages in $source_dir/build-web/bin" >&2; exit 1; }

NODE_PATH=$node_modules WEB_PAGES=$source_dir/build-web/bin NATIVE_BIN=$native_bin WEB_ENGINES_ONLY=$name \
    exec node --test "$here/web_engines.cjs"
