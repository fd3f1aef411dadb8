#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build first, then
# the font-data library's tests again under AddressSanitizer (the readers must never read past a buffer),
# then the auto-save thread test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
JOBS=$(nproc)

# Tests write their scratch files below the checkout instead of /tmp, so a run starts clean and a passing
# run takes its files with it: left in /tmp they pile up run after run until the disk is full.
SCRATCH="$PWD/test-scratch"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
export TMPDIR="$SCRATCH" TEST_TMPDIR="$SCRATCH/"

bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 600)

# Only the font-data tests run under AddressSanitizer, so only they are built there: the whole tree twice
# would take twice the disk and time for binaries nobody runs.
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_ASAN=ON -DORVANTA_BENCH=OFF
fi
mapfile -t ASAN_TARGETS < <(cmake --build build-asan --target help | sed -n 's/^\(test_ts_[A-Za-z0-9_]*\): .*/\1/p')
cmake --build build-asan --target "${ASAN_TARGETS[@]}"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$JOBS" --timeout 900 -R '^(test_ts_|layering)')

# Auto-save writes on its own thread while the main thread edits; under ThreadSanitizer only that test
# is built (the font-data library, the model and one executable) and run, and any report fails it.
# The suppressions cover Qt 5's own internals only (see the file).
if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TSAN=ON -DORVANTA_BENCH=OFF
fi
cmake --build build-tsan --target test_model_tsan
TSAN_SUPPRESSIONS="$PWD/tests/model/tsan/qt5.supp"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$TSAN_SUPPRESSIONS" ctest --output-on-failure -j "$JOBS" --timeout 900 -L tsan)

rm -rf "$SCRATCH"
