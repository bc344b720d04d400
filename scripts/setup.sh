#!/usr/bin/env bash
# Installs what the build needs (Debian/Ubuntu), configures and builds.
# Safe to run again: it installs only what is missing and rebuilds only what changed.
# --packages-only: install what is missing and stop there.
set -euo pipefail
cd "$(dirname "$0")/.."

# ser2net: the tests and benchmarks of remote ports run the sensor behind it.
# mosquitto, mosquitto-clients: the monitor's publishing is tested against the real broker.
packages=(build-essential cmake qt6-base-dev qt6-serialport-dev qt6-svg-dev libqcustomplot-dev
          libqcustomplot2.1-qt6 libmosquitto-dev fonts-dejavu-core desktop-file-utils dpkg-dev ser2net
          mosquitto mosquitto-clients openssl)
[ "${RAVOR_WITH_SCREENSHOT_TOOLS:-0}" = 1 ] && packages+=(xvfb xauth imagemagick xdotool)
[ "${RAVOR_WITH_FUZZ_TOOLS:-0}" = 1 ] && packages+=(clang libclang-rt-14-dev)
[ "${RAVOR_WITH_LINT_TOOLS:-0}" = 1 ] && packages+=(lintian)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

[ "${1:-}" = --packages-only ] && exit 0

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)"
