#!/usr/bin/env bash
# Builds everything and opens VIVOZI-Ravor on the simulated sensor.
# Extra arguments go to the simulated sensor (see: build/bin/vivozi-sensor-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

link="${XDG_RUNTIME_DIR:-/tmp}/vivozi-sensor-sim-$$"
build/bin/vivozi-sensor-sim --link "$link" "$@" > /dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

RAVOR_PORTS="$link" build/bin/vivozi-ravor
