#!/usr/bin/env python3
"""Times builds of the program against one another, as doc/performance.md's
ledger measures each part: the program without a part against the program
with it.

usage: compare.py ROUNDS BASE OTHER... [--cases loading,real,t1] [--busy]

Each round runs every program once on each case, in an order shuffled each
round, so that no program always follows the same one; the median of the
per-round ratios OTHER / BASE is printed, with its quartiles. The cases
are those of bench/run.sh, whose data it expects in bench/data: loading
(the large lists and a one-line table), real (the 300 KB table with the
small lists) and t1 (the 30 MB table with the small lists). With --busy a
process spins on the machine throughout.
"""
import argparse
import os
import random
import statistics
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("rounds", type=int)
    ap.add_argument("programs", nargs="+")
    ap.add_argument("--cases", default="loading,real")
    ap.add_argument("--busy", action="store_true")
    a = ap.parse_args()
    data = os.path.join(HERE, "data")
    known = {"loading": ("one.c", "large"), "real": ("table-300k.c", "small"), "t1": ("table.c", "small")}
    cases = {c: known[c] for c in a.cases.split(",")}
    progs = [os.path.abspath(p) for p in a.programs]
    out = os.path.join(data, "compare-out")
    rng = random.Random(1)
    times = {(c, p): [] for c in cases for p in progs}
    spin = subprocess.Popen(["sh", "-c", "while :; do :; done"]) if a.busy else None
    try:
        for _ in range(a.rounds):
            order = list(times)
            rng.shuffle(order)
            for c, p in order:
                table, lists = cases[c]
                with open(os.path.join(data, table), "rb") as i, open(out, "wb") as o:
                    start = time.perf_counter()
                    subprocess.run([p], stdin=i, stdout=o, cwd=os.path.join(data, lists), check=True)
                    times[(c, p)].append(time.perf_counter() - start)
    finally:
        if spin:
            spin.kill()
        if os.path.exists(out):
            os.remove(out)
    for c in cases:
        base = times[(c, progs[0])]
        print("%s%s: %s, median %.2f ms, %d rounds" % (c, ", busy" if a.busy else "", a.programs[0],
                                                      statistics.median(base) * 1000, a.rounds))
        for p, name in zip(progs[1:], a.programs[1:]):
            r = [x / y for x, y in zip(times[(c, p)], base)]
            q = statistics.quantiles(r, n=4)
            print("  %-40s %.3f (quartiles %.3f-%.3f)" % (name, statistics.median(r), q[0], q[2]))


if __name__ == "__main__":
    main()
