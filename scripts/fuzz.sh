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
# Environment: FUZZ_PARALLEL, the most harnesses run at once (default: all of them);
# FUZZ_BUILD_JOBS, build jobs (default 8).
set -euo pipefail

minutes=${1:-10}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
  echo "usage: $0 [minutes]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

"$root/scripts/install-deps.sh"
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DFRAMBLY_FUZZING=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-8}" --target fuzzers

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
  # -fork keeps fuzzing after a crash, so one finding does not end the run.
  nice -n 10 "$build/tests/fuzz/fuzz-$harness" \
    -max_total_time=$((minutes * 60)) -timeout=20 -rss_limit_mb=3072 -max_len=65536 \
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
