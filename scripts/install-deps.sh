#!/bin/sh
# Installs, on Debian 12 as root, every package the build, the tests and the
# hosts need. The Debian package needs dpkg-dev and file (its dependencies
# computed from the binaries), help2man (the manual pages), and for its tests
# desktop-file-utils, appstream, lintian and man-db. gnuplot-nox draws the
# README's chart from a --data file (scripts/plot_hats.sh). The platform's texts
# in other languages are built with gettext's tools; the tests run the programs
# in Italian with its locale generated (locales) as well as without it. The
# terminal host writes sixel pictures with libsixel; its pictures are tested
# in xterm and in kitty (OpenGL from Mesa's software renderer) under Xvfb,
# read back with python3-pil and libsixel's own decoder (libsixel-bin).
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  cmake make ninja-build g++ clang-14 libclang-rt-14-dev pkg-config ca-certificates \
  libgtest-dev libbenchmark-dev libcli11-dev \
  libpng-dev zlib1g-dev libgif-dev libsdl2-dev libchafa-dev libsixel-dev \
  xvfb xauth xdotool imagemagick tmux python3 python3-pyte \
  xterm kitty libgl1-mesa-dri libsixel-bin python3-pil fonts-dejavu-core \
  dpkg-dev file help2man desktop-file-utils appstream lintian man-db gnuplot-nox \
  gettext locales emscripten chromium
sed -i 's/^# *\(it_IT.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
locale-gen

# The browser tests drive Chromium with playwright-core from npm, which must
# not download a browser of its own. Node and npm come from Debian unless a
# Node with its own npm is installed already.
command -v npm >/dev/null || apt-get install -y --no-install-recommends nodejs npm
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --global --no-fund --no-audit playwright-core@1.57.0
