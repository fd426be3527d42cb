#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/), replays every kept input, then fuzzes
# each target for a short bounded time from a copy of its seed corpus, with a fixed seed.
# Fails on any crash, leak, timeout or sanitizer report; the input that caused it is kept in
# tests/fuzz/regressions/<target>/ so that it is replayed from then on (here and by hostile_tests).
#   FUZZ_SECONDS  time per target (default 25)
#   FUZZ_RUNS     "fixed": a fixed number of inputs per target instead (about 10 s each on an
#                 idle machine), so that a run over the same code is the same run whatever the
#                 load (the test command uses it; FUZZ_SECONDS then only caps the time)
#   FUZZ_TARGETS  targets to run (default: all)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-25}
targets=${FUZZ_TARGETS:-"dom schema document container like_pattern pattern_translation"}
build=${FUZZ_BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DOSTREL_FUZZ=ON -DOSTREL_BUILD_QT=OFF \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_WERROR=ON >/dev/null || exit 1
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build" -j "$jobs" --target fuzz_all || exit 1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-fuzz-run.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0

# Keeps what libFuzzer left in the artifact folder as regressions of the target.
keep_artifacts() {
  local target=$1 artifacts=$2 file
  for file in "$artifacts"/*; do
    [ -f "$file" ] || continue
    mkdir -p "tests/fuzz/regressions/$target"
    cp "$file" "tests/fuzz/regressions/$target/$(basename "$file")"
    echo "fuzz: $target: kept $(basename "$file") in tests/fuzz/regressions/$target/" >&2
  done
}

for target in $targets; do
  binary="$build/fuzz/fuzz_$target"
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
  # The targets' own files and the component's work folder stay in this run's scratch folder.
  export TMPDIR="$work/tmp"
  regressions=()
  if [ -d "tests/fuzz/regressions/$target" ]; then
    while IFS= read -r -d '' file; do regressions+=("$file"); done < \
      <(find "tests/fuzz/regressions/$target" -type f ! -name '.*' -print0)
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    if ! "$binary" -rss_limit_mb=2048 -timeout=10 "${regressions[@]}" >"$work/replay.log" 2>&1; then
      echo "fuzz: $target: a kept regression fails again:" >&2
      tail -n 40 "$work/replay.log" >&2
      failed=1
      continue
    fi
  fi
  cp -r "tests/fuzz/corpus/$target/." "$work/corpus/" 2>/dev/null
  dict=()
  case $target in dom|schema|document|container) dict=(-dict=tests/fuzz/xml.dict) ;; esac
  runs=()
  if [ "${FUZZ_RUNS:-}" = fixed ]; then
    case $target in
      dom) runs=(-runs=20000) ;;
      schema) runs=(-runs=2500) ;;
      document) runs=(-runs=5000) ;;
      container) runs=(-runs=3000) ;;
      like_pattern) runs=(-runs=300000) ;;
      pattern_translation) runs=(-runs=20000) ;;
    esac
    echo "fuzz: $target: ${runs[0]#-runs=} inputs (at most ${seconds}s)" >&2
  else
    echo "fuzz: $target: ${seconds}s" >&2
  fi
  if ! "$binary" -max_total_time="$seconds" "${runs[@]}" -rss_limit_mb=2048 -timeout=10 -seed=1 \
      -print_final_stats=1 "${dict[@]}" -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1; then
    echo "fuzz: $target: FAILED" >&2
    tail -n 60 "$work/fuzz.log" >&2
    keep_artifacts "$target" "$work/artifacts"
    failed=1
  else
    grep -E '^stat::number_of_executed_units' "$work/fuzz.log" | sed "s/^/fuzz: $target: /" >&2
  fi
done
exit $failed
