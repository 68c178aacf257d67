#!/usr/bin/env python3
"""Measures builds of the program against one another, as doc/performance.md's
ledger measures each part: the program without a part against the program
with it.

usage: compare.py ROUNDS BASE OTHER... [--cases loading,real,t1,...] [--rusage PROG] [--busy] [--devnull]

For each case and program it prints the instructions (callgrind) and the
minor faults, and for each OTHER the median of the per-round ratios of CPU
time (user+sys of the child) OTHER / BASE, with its quartiles, and of wall
time. Each round runs every program once on each case, in an order
shuffled each round. The cases are those of bench/run.sh, whose data it
expects in bench/data. Shaped like real tables and lists: realsize (the
300 KB table with the real-shaped lists), real30 (the 30 MB table of that
shape, with those lists) and realload (300,000 pairs of that shape and a
one-line table). The first cases: loading (the large lists and a one-line
table), real (the 300 KB table with the small lists), t1 (the 30 MB table
with the small lists). Then crafted and ordinary (names crafted against a
known secret, and as many ordinary ones) and the shapes that make loading
slow where a part is missing: longname, emptymodules and longnames; and
lists dense in records, loaded with an empty table: plain (ordinary lines
of about 40 bytes), bars, quotes, twenty and words.
With --busy a process spins on the machine throughout. Output goes to a
file, or with --devnull to /dev/null, where the cost of writing it no
longer hides that of making it.
"""
import argparse
import os
import random
import statistics
import subprocess

import measure

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("rounds", type=int)
    ap.add_argument("programs", nargs="+")
    ap.add_argument("--cases", default="loading,real")
    ap.add_argument("--rusage", default=os.path.join(HERE, "..", "build-bench", "default", "rusage"))
    ap.add_argument("--busy", action="store_true")
    ap.add_argument("--devnull", action="store_true")
    a = ap.parse_args()
    measure.RUSAGE = os.path.abspath(a.rusage)
    data = os.path.join(HERE, "data")
    known = {"realsize": ("real/table.c", "real"), "real30": ("real/table-30m.c", "real"),
             "realload": ("one.c", "realload"),
             "loading": ("one.c", "large"), "real": ("table-300k.c", "small"), "t1": ("table.c", "small"),
             "crafted": ("one.c", "crafted"), "ordinary": ("one.c", "ordinary")}
    known.update({s: ("one.c", os.path.join("shapes", s)) for s in ("longname", "emptymodules", "longnames")})
    known.update({s: (os.devnull, os.path.join("shapes", s)) for s in ("plain", "bars", "quotes", "twenty", "words")})
    cases = {c: known[c] for c in a.cases.split(",")}
    progs = [os.path.abspath(p) for p in a.programs]
    out = os.devnull if a.devnull else os.path.join(data, "compare-out")

    def args(c, p):
        table, lists = cases[c]
        return [p], os.path.join(data, table), out, os.path.join(data, lists)

    counts = {(c, p): measure.instructions(*args(c, p)) for c in cases for p in progs}
    rng = random.Random(1)
    got = {(c, p): [] for c in cases for p in progs}
    spin = subprocess.Popen(["sh", "-c", "while :; do :; done"]) if a.busy else None
    try:
        for _ in range(a.rounds):
            order = list(got)
            rng.shuffle(order)
            for c, p in order:
                got[(c, p)].append(measure.once(*args(c, p)))
    finally:
        if spin:
            spin.kill()
        if out != os.devnull and os.path.exists(out):
            os.remove(out)
    for c in cases:
        base = got[(c, progs[0])]
        print("%s%s, %d rounds:" % (c, ", busy" if a.busy else "", a.rounds))
        for p, name in zip(progs, a.programs):
            r = [x["cpu"] / y["cpu"] for x, y in zip(got[(c, p)], base)]
            q = statistics.quantiles(r, n=4)
            w = statistics.median(x["wall"] / y["wall"] for x, y in zip(got[(c, p)], base))
            print("  %-40s %12d instructions %6d faults  CPU %.2f ms, ratio %.3f (quartiles %.3f-%.3f), wall ratio %.3f" % (
                name, counts[(c, p)], statistics.median(x["faults"] for x in got[(c, p)]),
                statistics.median(x["cpu"] for x in got[(c, p)]) * 1000, statistics.median(r), q[0], q[2], w))


if __name__ == "__main__":
    main()
