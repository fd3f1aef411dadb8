#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build first, then
# the font-data library's tests again under AddressSanitizer (the readers must never read past a buffer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
JOBS=$(nproc)

bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 600)

BUILD_DIR=build-asan EXTRA_CMAKE_ARGS="-DORVANTA_ASAN=ON -DORVANTA_BENCH=OFF" \
  bash scripts/build.sh
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$JOBS" --timeout 900 -R '^(test_ts_|layering)')
