#!/usr/bin/env bash
# Fails on any #include against the order of the program's folders, lowest
# first:
#   platform <- panels, link <- live <- parameters, calibration <- cli <- shell
# A folder includes only itself and the folders it is allowed below.
# panels (the panels' ids, handles and status box) and link (the sensor
# link, which knows no panel) do not include each other; parameters and
# calibration neither. cli (the commands, which run without a window) does
# not include panels. The simulated sensor shares only the wire's plain
# C++ headers of link/. The generated program_info.h is everyone's.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A allowed=(
  [platform]="platform"
  [panels]="panels platform"
  [link]="link platform"
  [live]="live link panels platform"
  [parameters]="parameters live link panels platform"
  [calibration]="calibration live link panels platform"
  [cli]="cli parameters live link platform"
  [shell]="shell cli calibration parameters live link panels platform"
  [sim]="sim link/protocol.h link/frame_codec.h"
)
ours="platform|panels|link|live|parameters|calibration|cli|shell|sim|tests|bench|fuzz"

bad=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}; rest=${hit#*:}; line=${rest%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$rest")
    ok=0
    for a in ${allowed[$folder]}; do
      case "$included" in "$a"|"$a"/*) ok=1 ;; esac
    done
    if [ "$ok" = 0 ]; then
      echo "$file:$line: $folder/ must not include \"$included\""
      bad=1
    fi
  done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"($ours)/" "$folder" --include='*.h' --include='*.cpp' || true)
done

if [ "$bad" = 0 ]; then echo "layers: every include follows the folder order"; fi
exit "$bad"
