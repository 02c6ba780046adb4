#!/bin/sh
# Installs, on Debian 12 as root, what the project needs:
#   sh scripts/install-deps.sh           what building and running need
#   sh scripts/install-deps.sh --tests   that and what the whole test suite,
#                                        the browser edition and the release need
# With --print it prints the Debian packages it would install, one a line,
# and installs nothing.
set -eu

tests=no
print=no
for argument in "$@"; do
  case $argument in
    --tests) tests=yes ;;
    --print) print=yes ;;
    *) echo "usage: sh scripts/install-deps.sh [--tests] [--print]" >&2; exit 2 ;;
  esac
done

# Building and running: the compiler and build tools, the libraries the
# programs and their hosts link (CLI11 for the options, libpng and giflib
# for the pictures, SDL2 for the window, libchafa and libsixel for the
# terminal), gettext's tools for the texts in other languages, and what the
# install layout and the Debian package are made with (dpkg-dev for the
# changelog and the dependencies, file, help2man for the manual pages with
# the Italian locale's sources from locales, ImageMagick for the icons).
build_packages='
cmake
ninja-build
g++
pkg-config
libcli11-dev
libpng-dev
zlib1g-dev
libgif-dev
libsdl2-dev
libchafa-dev
libsixel-dev
gettext
dpkg-dev
file
help2man
locales
imagemagick
'

# The test suite: GoogleTest and Google Benchmark, clang 14 with its
# sanitizer runtimes, Debian's python3 with the modules the end-to-end
# scripts read screens and pictures with (pyte, PIL), the window under Xvfb
# (xdotool, xprop, ImageMagick), the terminal in tmux, xterm, kitty and mlterm
# (OpenGL from Mesa's software renderer, libsixel's own decoder), the package's checkers,
# gnuplot for the README's chart, and the browser edition: emscripten,
# Chromium driven by playwright-core from npm with axe-core's accessibility
# checks, Firefox ESR driven by puppeteer-core over WebDriver BiDi, and
# WebKitGTK's MiniBrowser through WebKitWebDriver. The release adds git (the
# source tarball), cmark-gfm (the guides as pages) and zip.
test_packages='
libgtest-dev
libbenchmark-dev
clang-14
libclang-rt-14-dev
python3
python3-pyte
python3-pil
xvfb
xauth
xdotool
x11-utils
tmux
xterm
kitty
mlterm
libgl1-mesa-dri
libsixel-bin
fonts-dejavu-core
desktop-file-utils
appstream
lintian
man-db
gnuplot-nox
emscripten
chromium
firefox-esr
webkit2gtk-driver
ca-certificates
git
cmark-gfm
zip
'
# npm packages, installed with npm from Debian's nodejs (or a Node of the
# machine's own, with its npm); none may download a browser of its own.
npm_packages='
playwright-core@1.57.0
axe-core@4.14.1
puppeteer-core@24.43.1
'

packages=$build_packages
[ "$tests" = no ] || packages="$packages $test_packages"
# Node and npm come from Debian unless a Node with its own npm is there.
if [ "$tests" = yes ] && ! command -v npm >/dev/null; then
  packages="$packages nodejs npm"
fi

if [ "$print" = yes ]; then
  for package in $packages; do echo "$package"; done
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086 # one word a package
apt-get install -y --no-install-recommends $packages
if [ "$tests" = yes ]; then
  # shellcheck disable=SC2086
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm install --global --no-fund --no-audit $npm_packages
fi
