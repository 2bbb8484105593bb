#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while on a copy of its seed
# corpus and saved regression inputs.
#
#   fuzz/run_fuzz.sh [SECONDS-PER-TARGET [TARGET...]]     (default: 60 seconds, every target)
#
# Environment: DV98_FUZZ_BUILD (build directory, default build-fuzz), DV98_FUZZ_OUT (where
# each target's working corpus, log and crashing inputs go, default $DV98_FUZZ_BUILD/out).
# Exits non-zero when a target finds a crash, leak, timeout or broken invariant; the input that
# caused it is left in OUT/TARGET/artifacts/ and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(options input run format)
build=${DV98_FUZZ_BUILD:-$root/build-fuzz}
out=${DV98_FUZZ_OUT:-$build/out}
jobs=$(nproc 2>/dev/null || echo 2)

echo "== fuzz: configure and build in $build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDV98_FUZZ=ON -DDV98_TESTS=OFF -DDV98_BENCH=OFF >/dev/null
if ! cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "== fuzz: build FAILED"
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
for t in "${targets[@]}"; do
  dir=$out/$t
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp -r fuzz/corpus/"$t"/. "$dir/corpus/"
  if [ -d fuzz/regressions/"$t" ]; then
    for f in fuzz/regressions/"$t"/*; do
      [ -f "$f" ] && cp "$f" "$dir/corpus/regression-$(basename "$f")"
    done
  fi
  echo "== fuzz: $t for ${seconds}s"
  status=0
  # The run target writes its scratch files below TMPDIR.
  TMPDIR=$dir/tmp "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    "$dir/corpus" >"$dir/log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  echo "   exit $status, ${runs:-?} executions, corpus $(find "$dir/corpus" -type f | wc -l) files"
  found=$(find "$dir/artifacts" -type f | sort)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    failed=1
    echo "   FAILED: log $dir/log"
    grep -E "ERROR|runtime error|invariant broken|unexpected exception|ALARM|leak|SUMMARY" \
      "$dir/log" | head -20 | sed 's/^/   | /'
    for f in $found; do echo "   input: $f"; done
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "== fuzz: FAILED (minimize an input with: $build/fuzz/fuzz_TARGET -minimize_crash=1 -runs=10000 INPUT)"
  exit 1
fi
echo "== fuzz: no failures"
