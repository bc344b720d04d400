#!/usr/bin/env bash
# Builds the fuzz build (clang: libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs every harness of fuzz/ for SECONDS (default 60) on a
# copy of its corpus, one after the other. Prints each harness's executions per
# second and total executions; exits non-zero on any finding, whose input and
# log are kept in build-fuzz/findings/<harness>/.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2; }

RAVOR_WITH_FUZZ_TOOLS=1 scripts/setup.sh --packages-only

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRAVOR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-fuzz -j"$(nproc)"

# Longest input per harness: a little beyond what its decoder looks at.
harnesses=(fuzz_answer_frame fuzz_firmware fuzz_video_blocks fuzz_parameter_file fuzz_panel_file fuzz_telnet_decoder fuzz_recording_file)
declare -A max_len=(
  [fuzz_answer_frame]=2048    # more than the 1024 bytes one peek sees
  [fuzz_firmware]=160         # board, 72-byte answer, target size, format
  [fuzz_video_blocks]=1200    # header and more than the 1024-byte buffer
  [fuzz_parameter_file]=4096
  [fuzz_panel_file]=20000     # the shipped panel file is about 15 KB
  [fuzz_telnet_decoder]=600   # several subnegotiations past the 64 bytes one keeps
  [fuzz_recording_file]=4096  # the header and a few dozen lines, some past the 256-byte line
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=0
printf '%-22s %12s %14s  %s\n' harness "exec/s" executions outcome
for h in "${harnesses[@]}"; do
  mkdir -p "$work/$h/corpus" "$work/$h/artifacts"
  cp fuzz/corpus/"$h"/* "$work/$h/corpus/"  # the committed corpus is never grown
  log="$work/$h/log"
  dict=()
  [ -f fuzz/dict/"$h".dict ] && dict=(-dict=fuzz/dict/"$h".dict)
  outcome=ok
  if ! QT_QPA_PLATFORM=offscreen build-fuzz/bin/"$h" -max_len="${max_len[$h]}" -max_total_time="$seconds" \
        -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$work/$h/artifacts/" \
        "$work/$h/corpus" > "$log" 2>&1; then
    outcome=FINDING
    findings=1
    kept=build-fuzz/findings/"$h"
    mkdir -p "$kept"
    cp "$log" "$kept/log"
    cp "$work/$h/artifacts/"* "$kept/" 2>/dev/null || true
    outcome="FINDING: input and log in $kept/"
  fi
  execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  printf '%-22s %12s %14s  %s\n' "$h" "${rate:-?}" "${execs:-?}" "$outcome"
  if [ "$outcome" != ok ]; then
    grep -m1 -E "ERROR|check failed|runtime error" "$log" || tail -5 "$log"
  fi
done
exit "$findings"
