#!/bin/sh
# Installs, on Debian 12 as root, every package the build, the tests and the
# hosts need.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  cmake make ninja-build g++ clang-14 pkg-config ca-certificates \
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
  libpng-dev libsdl2-dev libchafa-dev \
  xvfb xauth xdotool imagemagick tmux python3 python3-pyte
