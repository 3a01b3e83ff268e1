#!/usr/bin/env bash
# Coverage-guided fuzzing (libFuzzer, clang) of the readers of outside data.
#   tools/fuzz.sh [--keep] [SECONDS_PER_TARGET] [TARGET...]   default: 300 s each, every target
# Kept inputs live in tests/fuzz/corpus/<target>/ and are replayed by the unit tests. With
# --keep, new inputs that add coverage are merged back there (minimised) for review and commit;
# without it (./test.sh) they stay in build-fuzz/corpus/. A crash leaves its input in
# build-fuzz/crashes/ and makes the script fail: add that file to the target's corpus folder
# once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
if [ "${1:-}" = --keep ]; then keep=1; shift; fi
seconds="${1:-300}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(config_reader jsonl_lines invoke_args update_feed)

clang=$(command -v clang++-19 || true)
[ -n "$clang" ] || { echo "fuzz: clang++-19 is missing (tools/deps.sh installs it)" >&2; exit 1; }
cmake -S . -B build-fuzz -DPELUNE_FUZZ=ON -DPELUNE_UNIT_ONLY=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER="$clang" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

mkdir -p build-fuzz/crashes
status=0
for t in "${targets[@]}"; do
  kept="tests/fuzz/corpus/$t"
  scratch="build-fuzz/corpus/$t"
  mkdir -p "$scratch"
  log="build-fuzz/$t.log"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "build-fuzz/tests/fuzz/fuzz_$t" "$scratch" "$kept" -max_total_time="$seconds" \
      -max_len=1100000 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/crashes/$t-" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $t: ${runs:-?} executions in ${seconds}s, 0 crashes"
  else
    echo "fuzz: $t: FAILED, see $log and build-fuzz/crashes/" >&2
    tail -30 "$log" >&2
    status=1
  fi
  if [ $keep = 1 ]; then
    # What added coverage, minimised, beside the seeds.
    "build-fuzz/tests/fuzz/fuzz_$t" -merge=1 "$kept" "$scratch" >/dev/null 2>&1 || true
  fi
done
exit $status
