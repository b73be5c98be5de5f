#!/usr/bin/env python3
"""Times two commands in turn, A B A B ..., after one warm-up run of each,
with no input and their output thrown away, and prints as JSON the medians
of their wall times (a, b) and the median of the pairs' ratios A/B: a pair
is timed side by side, so its ratio holds on a machine whose speed drifts.
With --one-processor both run on one processor, the last that this process
may use, so that neither is moved from one to another while it runs; else
both may use every processor that this process may, as qm2asm's conversion
does.

Usage: bench/pairs.py [--one-processor] RUNS 'COMMAND A' 'COMMAND B'
"""
import json
import os
import shlex
import statistics
import subprocess
import sys
import time


def wall(command):
    start = time.perf_counter()
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    if args[0] == "--one-processor":
        args = args[1:]
        os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})
    runs = int(args[0])
    a, b = (shlex.split(command) for command in args[1:3])
    wall(a)
    wall(b)
    pairs = [(wall(a), wall(b)) for _ in range(runs)]
    print(json.dumps({
        "a": statistics.median(x for x, _ in pairs),
        "b": statistics.median(y for _, y in pairs),
        "ratio": statistics.median(x / y for x, y in pairs),
    }))


if __name__ == "__main__":
    main()
