#!/usr/bin/env bash
# Runs every test program of an existing build once more, each in one process with its tests in a
# shuffled order, so a test that leans on what an earlier one did (or leaves something behind for
# a later one) shows up. The seed changes from run to run and is printed; FRAMBLY_SHUFFLE_SEED=N
# repeats a run. The programs get a temporary folder of their own, which must be empty afterwards:
# nothing of a test run may stay behind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seed=${FRAMBLY_SHUFFLE_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Open to every user as /tmp is: some tests run a child as another user (file permissions mean
# nothing to root), and that child makes its temporary files here too.
chmod 0755 "$scratch"
status=0
pids=()
names=()
# The GoogleTest programs are those CTest discovers tests in.
programs=$(cd "$build/tests" && ls -- *'[1]_tests.cmake' 2>/dev/null | sed 's/\[1\]_tests\.cmake$//')
for program in $programs; do
  path="$build/tests/$program"
  [ -x "$path" ] || continue
  mkdir -p "$scratch/$program" && mkdir -m 1777 "$scratch/$program/tmp" && mkdir -m 0700 "$scratch/$program/runtime"
  # The programs run side by side; each one's output is shown when it has finished.
  TMPDIR="$scratch/$program/tmp" XDG_RUNTIME_DIR="$scratch/$program/runtime" QT_QPA_PLATFORM=offscreen \
    "$path" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$scratch/$program.log" 2>&1 &
  pids+=($!)
  names+=("$program")
done
for i in "${!pids[@]}"; do
  program=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "$program passed shuffled (seed $seed)"
  else
    status=1
    grep -v '^frambly: ' "$scratch/$program.log" | tail -n 60 || true
    echo "$program FAILED shuffled: rerun with FRAMBLY_SHUFFLE_SEED=$seed $0 or $build/tests/$program --gtest_shuffle --gtest_random_seed=$seed"
  fi
  left=$(ls -A "$scratch/$program/tmp")
  if [ -n "$left" ]; then
    status=1
    echo "$program left behind in its temporary folder: $left"
  fi
done
exit $status
