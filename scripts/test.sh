#!/usr/bin/env bash
# Builds everything and runs the tests (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The tests spend their time waiting on a paced serial line, not computing:
# four at a time on any machine (a -j given here overrides it).
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-4}"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure "$@"
