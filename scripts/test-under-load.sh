#!/usr/bin/env bash
# Runs a test command while every core is kept busy, as on a build machine
# that compiles beside the tests:
#   scripts/test-under-load.sh                     # scripts/test.sh, once, beside spinning processes
#   scripts/test-under-load.sh -n 3                # three times in a row, stopping at a failure
#   scripts/test-under-load.sh --build scripts/sanitize.sh
#                                                  # beside a parallel build of the project, over and over
#                                                  # (in build-load/, rebuilt from clean each time)
# The tests must pass like this: a slow machine is no fault of the program.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=1
load=spin
while [ $# -gt 0 ]; do
  case "$1" in
    -n) rounds=$2; shift 2 ;;
    --build) load=build; shift ;;
    *) break ;;
  esac
done
[ $# -eq 0 ] && set -- scripts/test.sh

loaders=()
stop_load() { [ ${#loaders[@]} -gt 0 ] && kill -- "${loaders[@]/#/-}" 2>/dev/null || true; }
trap stop_load EXIT
set -m  # each loader in a process group of its own, so that its compilers stop with it
if [ "$load" = spin ]; then
  for _ in $(seq "$(nproc)"); do
    ( while :; do :; done ) &
    loaders+=($!)
  done
  what="$(nproc) spinning processes"
else
  cmake -S . -B build-load -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVOR_BENCH=OFF > /dev/null
  ( while :; do cmake --build build-load --clean-first -j"$(nproc)" > /dev/null 2>&1 || sleep 1; done ) &
  loaders+=($!)
  what="a parallel build, -j$(nproc)"
fi
set +m

for round in $(seq "$rounds"); do
  start=$(date +%s)
  echo "== round $round of $rounds under load ($what): $*"
  "$@"
  echo "== round $round passed in $(( $(date +%s) - start )) s (load average $(cut -d' ' -f1-3 /proc/loadavg))"
done
