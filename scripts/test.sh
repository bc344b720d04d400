#!/usr/bin/env bash
# Builds everything and runs the tests (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure "$@"
