#!/usr/bin/env python3
"""How long ./run takes to start a program when its build is current, against starting the same
program directly, as a user starts each: `./run --peer --help` against `tavrin-peer --help`, which
print the usage and end (no display needed). Rounds interleave the two (A, B, A, B); the result is the
median of the per-round ratios, with the median times of each.

Usage: bench/run_start/run_start.py [ROUNDS]   (default 15; builds first when the build is not current)
"""

import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PRESET = os.environ.get("TAVRIN_PRESET", "release")
PEER = os.path.join(ROOT, "build", PRESET, "tools", "tavrin-peer", "tavrin-peer")


def seconds(command):
    start = time.monotonic()
    subprocess.run(command, cwd=ROOT, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    run = [os.path.join(ROOT, "run"), "--peer", "--help"]
    seconds(run)  # makes the build current, once
    through_run, direct, ratios = [], [], []
    for _ in range(rounds):
        a = seconds(run)
        b = seconds([PEER, "--help"])
        through_run.append(a)
        direct.append(b)
        ratios.append(a / b)
    print(f"./run --peer --help: median {statistics.median(through_run) * 1000:.0f} ms")
    print(f"tavrin-peer --help:  median {statistics.median(direct) * 1000:.0f} ms")
    print(f"ratio ./run / direct: median {statistics.median(ratios):.2f} over {rounds} rounds "
          f"(min {min(ratios):.2f}, max {max(ratios):.2f})")


if __name__ == "__main__":
    main()
