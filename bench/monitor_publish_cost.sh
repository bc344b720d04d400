#!/usr/bin/env bash
# What publishing costs the monitor: N paced simulated sensors watched by one
# monitor, alternately without and with --publish --frames to Debian's
# mosquitto on loopback (one broker connection a sensor), S seconds a run,
# R rounds. Prints per run the monitor's CPU (% of one core) and resident
# memory, the broker's CPU, and the lowest and median share of the line
# over the sensors in the run's last report.
#   bench/monitor_publish_cost.sh [N=10] [S=20] [R=2]   (after building vivozi-ravor and vivozi-sensor-sim)
set -euo pipefail
n=${1:-10}; seconds=${2:-20}; rounds=${3:-2}
bin=${RAVOR_BIN_DIR:-$(dirname "$0")/../build/bin}
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

ports=()
for i in $(seq 1 "$n"); do
  "$bin/vivozi-sensor-sim" --eeprom "$work/s$i.dat" > "$work/sim$i.out" 2>/dev/null &
  pids+=($!)
done
for i in $(seq 1 "$n"); do
  until [ -s "$work/sim$i.out" ]; do sleep 0.1; done
  ports+=("$(head -1 "$work/sim$i.out")")
done
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nuser %s\n' "$port" "$(id -un)" > "$work/broker.conf"
mosquitto -c "$work/broker.conf" > "$work/broker.log" 2>&1 &
broker=$!; pids+=($broker)
sleep 0.5

ticks() { awk '{print $14+$15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
run() {  # $1: label, then the monitor's extra options
  local label=$1; shift
  "$bin/vivozi-ravor" monitor --port "$(IFS=,; echo "${ports[*]}")" --json "$@" > "$work/report" 2>/dev/null &
  local monitor=$!
  sleep 5  # connected and live
  local m0 b0; m0=$(ticks $monitor); b0=$(ticks $broker)
  sleep "$seconds"
  local m1 b1 rss; m1=$(ticks $monitor); b1=$(ticks $broker)
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$monitor/status")
  kill -TERM $monitor; wait $monitor || true
  local shares; shares=$(tail -n "$n" "$work/report" | python3 -c '
import json, sys, statistics
s = sorted(json.loads(l)["lineShare"] for l in sys.stdin)
print(f"{100*s[0]:.1f} % lowest, {100*statistics.median(s):.1f} % median")')
  awk -v l="$label" -v m=$((m1 - m0)) -v b=$((b1 - b0)) -v s="$seconds" -v hz="$hz" -v r="$rss" -v n="$n" -v sh="$shares" 'BEGIN {
    printf "%-14s monitor %5.2f %% of a core (%.3f %% a sensor), %5.1f MiB; broker %5.2f %%; line %s\n",
      l, 100*m/hz/s, 100*m/hz/s/n, r/1024, 100*b/hz/s, sh }'
}
echo "$n sensors, $seconds s a run"
for r in $(seq 1 "$rounds"); do
  run "not publishing"
  run "publishing" --publish "mqtt://127.0.0.1:$port/bench" --frames
done
