#!/usr/bin/env python3
"""The monitor against many simulated sensors, in one run.

For each N (default 1 10 50 100 200): one simulator process serves N paced
sensors (vivozi-sensor-sim --sensors N), one monitor watches them all
(vivozi-ravor monitor --json). After a warm-up, over the measured seconds:
each sensor's run frames a second against the line limit (the lowest and the
median), the monitor's CPU (utime + stime from /proc/PID/stat) and resident
memory, in all and a sensor, and the simulator's CPU. With --publish each N
runs twice in a row, without and with publishing every frame to Debian's
mosquitto on loopback (--publish mqtt://127.0.0.1:PORT/bench --frames, one
broker connection a sensor), and the broker's CPU is given too.

    bench/monitor/monitor_bench.py [--seconds S] [--warmup S] [--bin DIR] [--publish] [N ...]
"""
import argparse
import json
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime

LINE_LIMIT = 19200 / 10 / 72  # run frames a second: request and answer, 72 bytes


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def reports(lines):
    """The monitor's JSON lines grouped by report time."""
    rounds = {}
    for line in lines:
        try:
            o = json.loads(line)
        except ValueError:
            continue
        rounds.setdefault(o["time"], {})[o["sensor"]] = o
    return [rounds[t] for t in sorted(rounds)], sorted(rounds)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def measure(n, seconds, warmup, bindir, publish=False):
    with tempfile.TemporaryDirectory() as tmp:
        broker = None
        extra = []
        if publish:
            port = free_port()
            with open(f"{tmp}/broker.conf", "w") as conf:
                conf.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
            broker = subprocess.Popen(["mosquitto", "-c", f"{tmp}/broker.conf"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            time.sleep(0.5)
            extra = ["--publish", f"mqtt://127.0.0.1:{port}/bench", "--frames"]
        sim = subprocess.Popen([f"{bindir}/vivozi-sensor-sim", "--sensors", str(n), "--link", f"{tmp}/s%n",
                                "--eeprom", f"{tmp}/e%n.dat"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        for _ in range(n):
            sim.stdout.readline()
        ports = ",".join(f"{tmp}/s{i}" for i in range(1, n + 1))
        out = open(f"{tmp}/monitor.jsonl", "w")
        monitor = subprocess.Popen([f"{bindir}/vivozi-ravor", "monitor", "--port", ports, "--json",
                                    "--interval", "1"] + extra, stdout=out, stderr=subprocess.DEVNULL)
        time.sleep(warmup)
        cpu0, sim0, t0 = cpu_seconds(monitor.pid), cpu_seconds(sim.pid), time.monotonic()
        brk0 = cpu_seconds(broker.pid) if broker else 0
        time.sleep(seconds)
        cpu1, sim1, t1 = cpu_seconds(monitor.pid), cpu_seconds(sim.pid), time.monotonic()
        brk1 = cpu_seconds(broker.pid) if broker else 0
        rss = rss_mib(monitor.pid)
        monitor.send_signal(signal.SIGTERM)
        monitor.wait(10)
        sim.send_signal(signal.SIGTERM)
        sim.wait(10)
        if broker:
            broker.send_signal(signal.SIGTERM)
            broker.wait(10)
        out.close()
        with open(f"{tmp}/monitor.jsonl") as f:
            rounds, times = reports(f.readlines())
    # The first report after the warm-up and the last one: frames over their time apart.
    skip = max(1, int(warmup))
    first, last = rounds[min(skip, len(rounds) - 1)], rounds[-1]
    span = (datetime.fromisoformat(times[-1]) - datetime.fromisoformat(times[min(skip, len(times) - 1)])).total_seconds()
    rates = sorted((last[s]["frames"] - first.get(s, {"frames": 0})["frames"]) / span for s in last) if span > 0 else [0]
    live = sum(1 for s in last.values() if s["state"] == "live")
    wall = t1 - t0
    return {
        "n": n, "live": live,
        "lowest": 100 * rates[0] / LINE_LIMIT, "median": 100 * statistics.median(rates) / LINE_LIMIT,
        "cpu": 100 * (cpu1 - cpu0) / wall, "rss": rss, "sim": 100 * (sim1 - sim0) / wall,
        "broker": 100 * (brk1 - brk0) / wall, "publish": publish,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--warmup", type=float, default=5)
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "../../build/bin"))
    parser.add_argument("--publish", action="store_true")
    parser.add_argument("counts", nargs="*", type=int, default=[1, 10, 50, 100, 200])
    a = parser.parse_args()
    print(f"line limit {LINE_LIMIT:.2f} run frames/s; {a.seconds:.0f} s measured after {a.warmup:.0f} s")
    print(f"{'N':>4} {'publish':>7} {'live':>4} {'lowest':>7} {'median':>7} {'monitor CPU':>12} {'a sensor':>9} "
          f"{'RSS MiB':>8} {'a sensor':>9} {'sim CPU a sensor':>17} {'broker CPU':>11}")
    for n in a.counts:
        for publish in ([False, True] if a.publish else [False]):
            r = measure(n, a.seconds, a.warmup, a.bin, publish)
            print(f"{r['n']:>4} {'frames' if publish else 'off':>7} {r['live']:>4} {r['lowest']:>6.1f}% "
                  f"{r['median']:>6.1f}% {r['cpu']:>11.2f}% {r['cpu'] / n:>8.3f}% {r['rss']:>8.1f} "
                  f"{r['rss'] / n:>9.3f} {r['sim'] / n:>16.3f}% {r['broker']:>10.2f}%", flush=True)


if __name__ == "__main__":
    sys.exit(main())
