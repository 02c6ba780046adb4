#!/bin/sh
# Installs, on Debian 12 as root, every package the build, the tests and the
# hosts need. The Debian package needs dpkg-dev and file (its dependencies
# computed from the binaries), help2man (the manual pages), and for its tests
# desktop-file-utils, appstream, lintian and man-db.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  cmake make ninja-build g++ clang-14 pkg-config ca-certificates \
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
  libpng-dev libsdl2-dev libchafa-dev \
  xvfb xauth xdotool imagemagick tmux python3 python3-pyte \
  dpkg-dev file help2man desktop-file-utils appstream lintian man-db gnuplot-nox
