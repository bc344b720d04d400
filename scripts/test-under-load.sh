#!/usr/bin/env bash
# Runs a test command while every core is kept busy by a process that only
# spins, as on a build machine that compiles beside the tests:
#   scripts/test-under-load.sh                     # scripts/test.sh, once
#   scripts/test-under-load.sh -n 3                # three times in a row, stopping at a failure
#   scripts/test-under-load.sh scripts/sanitize.sh
# The tests must pass like this: a slow machine is no fault of the program.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=1
if [ "${1:-}" = -n ]; then rounds=$2; shift 2; fi
[ $# -eq 0 ] && set -- scripts/test.sh

spinners=()
stop_spinners() { [ ${#spinners[@]} -gt 0 ] && kill "${spinners[@]}" 2>/dev/null || true; }
trap stop_spinners EXIT
for _ in $(seq "$(nproc)"); do
  ( while :; do :; done ) &
  spinners+=($!)
done

for round in $(seq "$rounds"); do
  start=$(date +%s)
  echo "== round $round of $rounds under load ($(nproc) spinning processes): $*"
  "$@"
  echo "== round $round passed in $(( $(date +%s) - start )) s (load average $(cut -d' ' -f1-3 /proc/loadavg))"
done
