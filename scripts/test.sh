#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the full build with warnings
# as errors, the style of the whole tree (formatting and naming), then the Qt-free core again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DOSTREL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
scripts/check_style.sh build
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build-asan -G Ninja -DOSTREL_WERROR=ON -DOSTREL_SANITIZE=ON -DOSTREL_BUILD_QT=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 -LE qt

# The libFuzzer targets (clang, build-fuzz/): every kept input replayed, then each target fuzzed
# with a fixed seed over a fixed number of inputs (about 10 s each on an idle machine, at most
# 120 s), so that the same code gives the same run however loaded the machine is.
FUZZ_RUNS=fixed FUZZ_SECONDS=120 scripts/fuzz.sh
