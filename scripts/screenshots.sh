#!/usr/bin/env bash
# Takes the screenshots in docs/ on the simulated sensor under Xvfb (no
# window manager: panels sit at 0,0): the main panel after start, the save
# dialog of a parameter file, the main panel during a run with the strip
# chart's save menu open, the video view, and the Para II panel with the
# sensor's hardware text.
# Needs: RAVOR_WITH_SCREENSHOT_TOOLS=1 scripts/setup.sh (Xvfb, ImageMagick, xdotool).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] || [ -z "${RAVOR_SHOT_INNER:-}" ]; then
    exec env RAVOR_SHOT_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0"
fi
state="$(mktemp -d)"
link="/tmp/ttySIM$$"
build/bin/vivozi-sensor-sim --eeprom "$state/eeprom.dat" --link "$link" > /dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true; rm -rf "$state"; rm -f "$link"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

RAVOR_PORTS="$link" build/bin/vivozi-ravor &
app=$!
sleep 4                                # link check, panel shown
import -window root -crop 1180x780+0+0 +repage docs/main-panel.png
xdotool mousemove 220 203 click 1      # File as the parameter target
xdotool mousemove 280 234 click 1      # Send: the save dialog opens over the panel
sleep 1.5
import -window root -crop 1180x780+0+0 +repage docs/file-dialog.png
xdotool key Escape                     # cancelled: nothing written
sleep 0.5
xdotool mousemove 40 203 click 1       # back to RAM
xdotool mousemove 440 121 click 1      # Run
sleep 7                                # the strip chart fills with the last 100 frames
import -window root -crop 1180x780+0+0 +repage docs/main-panel-running.png
xdotool mousemove 700 560 click 3      # right click on the strip chart: its save menu
sleep 1
import -window root -crop 780x330+390+400 +repage docs/export-menu.png
xdotool key Escape                     # menu closed, nothing saved
sleep 0.5
xdotool mousemove 528 121 click 1      # Stop
sleep 0.5
xdotool mousemove 616 121 click 1      # Video: the CCD line and its threshold
sleep 4
import -window root -crop 1180x780+0+0 +repage docs/video-view.png
xdotool mousemove 318 114 click 1      # Para II: the popup opens over the main panel
sleep 1.5
import -window root -crop 520x590+0+0 +repage docs/popup-panel.png
kill $app; wait $app 2>/dev/null || true

# The status history window, offscreen, as the test leaves it filled.
RAVOR_STATUS_HISTORY_SHOT=docs/status-history.png QT_QPA_PLATFORM=offscreen \
    build/bin/test_status_history followsAndCopies > /dev/null

# The Statistics window, offscreen, after a run on the simulated sensor.
RAVOR_STATISTICS_SHOT=docs/statistics.png QT_QPA_PLATFORM=offscreen RAVOR_BIN_DIR=build/bin \
    build/bin/test_statistics_window followsARunResetsCopiesAndSaves > /dev/null
