#!/usr/bin/env bash
# Builds the program, the simulated sensor and the tests with AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/ and runs the tests there
# (no display needed). Any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --packages-only

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVOR_SANITIZE=ON -DRAVOR_BENCH=OFF > /dev/null
cmake --build build-asan -j"$(nproc)"

# Leaks are checked too; the suppressions name only Qt's and the system's
# libraries, whose caches live until the process ends.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure "$@"
