#!/usr/bin/env bash
# Configures and builds the whole project in build/ (Ninja, ccache). Extra arguments go to cmake --build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
EXTRA_CMAKE_ARGS=${EXTRA_CMAKE_ARGS:-}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $EXTRA_CMAKE_ARGS
fi
cmake --build "$BUILD_DIR" "$@"
