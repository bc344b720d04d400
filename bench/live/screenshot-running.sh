#!/usr/bin/env bash
# Screenshot of the main panel during a run, on the simulated sensor, under
# Xvfb (no window manager: the panel sits at 0,0). Needs xvfb, xdotool and
# imagemagick. Usage: bench/live/screenshot-running.sh [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(realpath -m "${1:-docs/main-panel-running.png}")"
if [ -z "${DISPLAY:-}" ] || [ -z "${RAVOR_SHOT_INNER:-}" ]; then
    exec env RAVOR_SHOT_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$out"
fi
state="$(mktemp -d)"
link="/tmp/ttySIM$$"
build/bin/vivozi-sensor-sim --eeprom "$state/eeprom.dat" --link "$link" > /dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true; rm -rf "$state"; rm -f "$link"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
RAVOR_PORTS="$link" build/bin/vivozi-ravor &
app=$!
sleep 4                               # link check, panel shown
xdotool mousemove 450 121 click 1     # the Run button
sleep 7                               # the strip chart fills with the last 100 frames
import -window root -crop 1180x780+0+0 +repage "$out"
kill $app; wait $app 2>/dev/null || true
