#!/usr/bin/env bash
# Fuzzes every harness of tests/fuzz in parallel for the given minutes (default 10).
#
# Builds the tree with clang, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer into
# build-fuzz/ (installing clang and its runtimes with apt-get when they are missing), then runs
# each fuzz-<harness> program on the committed seeds of tests/fuzz/corpus/<harness>/. New inputs
# are kept in build-fuzz/corpus/<harness>/, crashes and broken properties in
# build-fuzz/crashes/<harness>/, the output of each run in build-fuzz/logs/<harness>.log.
# To keep a finding as a regression case, copy the file into the committed corpus: the replay
# test (FuzzReplayTests) runs it in every build.
#
# "scripts/fuzz.sh --build-only" builds the harnesses and stops (CI does this, so that the
# fuzzing configuration keeps compiling).
#
# Environment: FUZZ_PARALLEL, the most harnesses run at once (default: all of them);
# FUZZ_BUILD_JOBS, build jobs (default 8).
set -euo pipefail

build_only=false
if [ "${1:-}" = "--build-only" ]; then
  build_only=true
  shift
fi
minutes=${1:-10}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
  echo "usage: $0 [--build-only | minutes]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

# clang and its sanitizer and libFuzzer runtimes come with the other packages.
bash "$root/scripts/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DFRAMBLY_FUZZING=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-8}" --target fuzzers
if $build_only; then
  exit 0
fi

harnesses=()
for program in "$build"/tests/fuzz/fuzz-*; do
  if [ -f "$program" ] && [ -x "$program" ]; then harnesses+=("${program##*/fuzz-}"); fi
done
parallel=${FUZZ_PARALLEL:-${#harnesses[@]}}
mkdir -p "$build/logs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run() {
  local harness=$1
  mkdir -p "$build/corpus/$harness" "$build/crashes/$harness"
  # Inputs may grow to 64 KiB, or to the largest seed (whole comics are larger).
  local max_len=65536 largest
  largest=$(find "$root/tests/fuzz/corpus/$harness" -type f -printf '%s\n' | sort -n | tail -1)
  if [ -n "$largest" ] && [ "$largest" -gt "$max_len" ]; then max_len=$largest; fi
  # -fork keeps fuzzing after a crash, so one finding does not end the run.
  nice -n 10 "$build/tests/fuzz/fuzz-$harness" \
    -max_total_time=$((minutes * 60)) -timeout=20 -rss_limit_mb=3072 -max_len="$max_len" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$build/crashes/$harness/" \
    "$build/corpus/$harness" "$root/tests/fuzz/corpus/$harness" \
    >"$build/logs/$harness.log" 2>&1 || true
}

echo "Fuzzing ${#harnesses[@]} harnesses for $minutes minute(s), $parallel at a time"
running=0
for harness in "${harnesses[@]}"; do
  run "$harness" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for harness in "${harnesses[@]}"; do
  found=$(find "$build/crashes/$harness" -type f | wc -l)
  # The last status line of a forked run counts every input tried.
  runs=$( (grep -oE '^#[0-9]+' "$build/logs/$harness.log" || true) | tail -1 | tr -d '#')
  printf '%-16s %12s runs  %3d finding(s)  corpus %d\n' "$harness" "${runs:-?}" "$found" \
    "$(find "$build/corpus/$harness" -type f | wc -l)"
  if [ "$found" -gt 0 ]; then status=1; fi
done
exit $status
