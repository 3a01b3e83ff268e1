#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh --test

jobs=$(nproc 2>/dev/null || echo 2)

echo "== build"
cmake -S . -B build -DPELUNE_WERROR=ON -DPELUNE_AUTOMATION=ON -DPELUNE_TESTS=ON >/dev/null
cmake --build build -j"$jobs"

# The web UI's suites and the virtual desktops each keep several cores busy: run them after the
# light tests and with fewer at once, so a busy machine does not turn into timeouts.
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" -LE '^(ui|e2e|wayland)$'
echo "== web UI tests"
ctest --test-dir build --output-on-failure -j2 -L '^ui$'
echo "== end-to-end tests"
ctest --test-dir build --output-on-failure -j"$(( jobs > 4 ? 4 : jobs ))" -L '^e2e$'
echo "== headless Wayland sessions (skipped where a compositor cannot start)"
ctest --test-dir build --output-on-failure -j2 -L '^wayland$'

echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DPELUNE_WERROR=ON -DPELUNE_SANITIZE=ON -DPELUNE_UNIT_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs" --target pelune_unit_tests pelune_fuzz_replay
# One process for the whole suite: sanitizer start-up per test case costs more than the tests.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-asan/tests/unit/pelune_unit_tests --gtest_brief=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-asan/tests/fuzz/pelune_fuzz_replay --gtest_brief=1
echo "== fuzzing the readers of outside data, 5 s per target (longer: tools/fuzz.sh)"
./tools/fuzz.sh 5
echo "== all tests passed"
