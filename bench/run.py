#!/usr/bin/env python3
"""Measures pciannotate on the cases gen.py writes, as doc/performance.md
keeps them.

usage: run.py DATA ROUNDS --program PROG [--static PROG] [--musl PROG] [--old PROG] [--t1old PROG] [--rusage PROG]
              [--busy]

--program is the program as built by default, --static the static PIE,
--musl the program built against musl;
--old is an earlier program for loading, --t1old one for the 30 MB
tables. The goals are measured on the cases shaped like real tables and
lists: real size (realsize), the 30 MB table of that shape (real30) and
300,000 pairs of that shape (realload); then the bounds on growth and
memory; then the first cases, T1 and the large lists, as a second set of
figures. For each case it
prints counts that no load changes (instructions, counted once by
callgrind; minor faults and system calls) and the median CPU time (user+sys
of the child) and wall time over ROUNDS rounds, each round running every
command once in a shuffled order. Each ratio is the median of the
per-round ratios of CPU times. With --busy, a process spins on the machine
throughout, as another job would.
"""
import argparse
import os
import random
import re
import statistics
import subprocess

import measure


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("data")
    ap.add_argument("rounds", type=int)
    ap.add_argument("--program", required=True)
    ap.add_argument("--static")
    ap.add_argument("--musl")
    ap.add_argument("--old")
    ap.add_argument("--t1old")
    ap.add_argument("--rusage", default="rusage", help="the program bench/rusage.cpp builds")
    ap.add_argument("--busy", action="store_true")
    a = ap.parse_args()
    measure.RUSAGE = os.path.abspath(a.rusage)
    data = os.path.abspath(a.data)
    prog = os.path.abspath(a.program)
    small, large = os.path.join(data, "small"), os.path.join(data, "large")
    table, real, one = (os.path.join(data, f) for f in ("table.c", "table-300k.c", "one.c"))
    shaped, realload = os.path.join(data, "real"), os.path.join(data, "realload")
    realsize, real30 = os.path.join(shaped, "table.c"), os.path.join(shaped, "table-30m.c")
    out = os.path.join(data, "out")
    copyreal, copy = os.path.join(data, "out-copy-real"), os.path.join(data, "out-copy")
    copyrealsize = os.path.join(data, "out-copy-realsize")
    subprocess.run([prog], stdin=open(realsize, "rb"), stdout=open(copyrealsize, "wb"), cwd=shaped, check=True)
    subprocess.run([prog], stdin=open(real, "rb"), stdout=open(copyreal, "wb"), cwd=small, check=True)
    subprocess.run([prog], stdin=open(table, "rb"), stdout=open(copy, "wb"), cwd=small, check=True)

    # name: (argv, stdin, stdout, cwd)
    runs = {
        "realsize": ([prog], realsize, out, shaped),
        "cat realsize": (["cat", copyrealsize], os.devnull, out, data),
        "real30": ([prog], real30, os.devnull, shaped),
        "realload": ([prog], one, os.devnull, realload),
        "real": ([prog], real, out, small),
        "cat real": (["cat", copyreal], os.devnull, out, data),
        "t1": ([prog], table, os.devnull, small),
        "cat t1": (["cat", copy], os.devnull, os.devnull, data),
        "loading": ([prog], one, os.devnull, large),
    }
    if a.static:
        runs["realsize, static"] = ([os.path.abspath(a.static)], realsize, out, shaped)
        runs["real, static"] = ([os.path.abspath(a.static)], real, out, small)
    if a.musl:
        musl = os.path.abspath(a.musl)
        runs["realsize, musl"] = ([musl], realsize, out, shaped)
        runs["real30, musl"] = ([musl], real30, os.devnull, shaped)
        runs["realload, musl"] = ([musl], one, os.devnull, realload)
    if a.old:
        runs["realload, old"] = ([os.path.abspath(a.old)], one, os.devnull, realload)
        runs["loading, old"] = ([os.path.abspath(a.old)], one, os.devnull, large)
    if a.t1old:
        runs["real30, old"] = ([os.path.abspath(a.t1old)], real30, os.devnull, shaped)
        runs["t1, old"] = ([os.path.abspath(a.t1old)], table, os.devnull, small)
    # Inputs shaped to make loading slow: names crafted against a known
    # secret, and lines with long names and many modules.
    for k in ("crafted", "ordinary"):
        runs[k] = ([prog], one, os.devnull, os.path.join(data, k))
    shapes = ("ordinary", "longname", "emptymodules", "longnames")
    for k in shapes:
        runs["shape " + k] = ([prog], one, os.devnull, os.path.join(data, "shapes", k))
    # Lists dense in records, loaded with an empty table, against ordinary
    # lines of about 40 bytes.
    dense = ("plain", "bars", "quotes", "twenty", "words")
    for k in dense:
        runs["dense " + k] = ([prog], os.devnull, os.devnull, os.path.join(data, "shapes", k))

    counts = {k: (measure.instructions(*r), measure.syscalls(*r)) for k, r in runs.items()}
    spin = subprocess.Popen(["sh", "-c", "while :; do :; done"]) if a.busy else None
    rng = random.Random(1)
    got = {k: [] for k in runs}
    try:
        for _ in range(a.rounds):
            order = list(runs)
            rng.shuffle(order)
            for k in order:
                got[k].append(measure.once(*runs[k]))
    finally:
        if spin:
            spin.kill()

    def med(k, what):
        return statistics.median(r[what] for r in got[k])

    def ratio(k, base):
        return statistics.median(x["cpu"] / y["cpu"] for x, y in zip(got[k], got[base]))

    # The lists' pairs and records, one a module: a module is a word, or
    # quoted text that may hold blanks.
    module = re.compile(rb'"[^"]*"|[^\s"]+')

    def pairsrecords(folder):
        lines = [line for l in ("scsi", "eth", "video") for line in open(os.path.join(folder, "map-%s.lst" % l), "rb")
                 if b"|" in line]
        return len(lines), sum(len(module.findall(line.rpartition(b"|")[2])) for line in lines)

    pairs, records = pairsrecords(large)
    realpairs, realrecords = pairsrecords(realload)
    print("%d rounds%s; real size %d KB in, %d KB out; real30 %.1f MB in; realload %d pairs, %d records" % (
        a.rounds, ", second core busy" if a.busy else "", os.path.getsize(realsize) // 1000,
        os.path.getsize(copyrealsize) // 1000, os.path.getsize(real30) / 1e6, realpairs, realrecords))
    print("%-20s %14s %8s %9s %9s %9s %9s" % ("run", "instructions", "faults", "syscalls", "peak KiB", "CPU ms",
                                               "wall ms"))
    for k in runs:
        print("%-20s %14d %8d %9d %9d %9.2f %9.2f" % (k, counts[k][0], med(k, "faults"), counts[k][1], med(k, "peak"),
                                                      med(k, "cpu") * 1000, med(k, "wall") * 1000))

    def row(what, value):
        print("%-56s %s" % (what, value))

    def goals(real, big, load, pairs, records):
        """The goals' figures on one set of cases: real size, the 30 MB table
        and loading; each figure against a run named after its case."""
        row("real size: instructions, faults, peak memory", "%.2f M, %d, %.2f MiB" % (
            counts[real][0] / 1e6, med(real, "faults"), med(real, "peak") / 1024))
        row("real size: CPU against cat of the output", "%.2f" % ratio(real, "cat " + real))
        if a.static:
            row("real size, static PIE: CPU against cat of the output",
                "%.2f" % ratio(real + ", static", "cat " + real))
        row("30 MB table: instructions per input byte", "%.2f" % (counts[big][0] / os.path.getsize(runs[big][1])))
        if "cat " + big in runs:
            row("30 MB table: CPU against cat of the output", "%.2f" % ratio(big, "cat " + big))
        if a.t1old:
            row("30 MB table: CPU against the old program (--t1old)", "%.2f" % ratio(big, big + ", old"))
        row("loading: instructions per pair (a line with a bar)", "%.0f" % (counts[load][0] / pairs))
        row("loading: instructions per record", "%.0f" % (counts[load][0] / records))
        if a.old:
            row("loading: CPU against the old program (--old)", "%.2f" % ratio(load, load + ", old"))
        row("memory: peak of the 30 MB table minus real size", "%.2f MiB" % (
            (med(big, "peak") - med(real, "peak")) / 1024))

    print("\nThe goals, on the cases shaped like real tables and lists:")
    goals("realsize", "real30", "realload", realpairs, realrecords)
    if a.musl:
        print("\nBuilt against musl: CPU against the default build, and at real size against cat:")
        row("real30: CPU against the default build", "%.2f" % ratio("real30, musl", "real30"))
        row("realload: CPU against the default build", "%.2f" % ratio("realload, musl", "realload"))
        row("realsize: CPU against cat of the output", "%.2f" % ratio("realsize, musl", "cat realsize"))
    print("\nBounds on growth and memory:")
    print("loading crafted names: CPU against as many ordinary ones %.2f" % ratio("crafted", "ordinary"))
    for k in shapes[1:]:
        print("loading 2 MB, %-12s CPU %6.1f ms, ordinary pairs %5.1f ms" % (
            k + ":", med("shape " + k, "cpu") * 1000, med("shape ordinary", "cpu") * 1000))
    plain = os.path.getsize(os.path.join(data, "shapes", "plain", "map-scsi.lst"))
    for k in dense[1:]:
        size = os.path.getsize(os.path.join(data, "shapes", k, "map-scsi.lst"))
        print("dense 2 MB, %-8s against plain: instructions a byte %.2f, peak memory %.2f" % (
            k + ":", counts["dense " + k][0] / size / (counts["dense plain"][0] / plain),
            med("dense " + k, "peak") / med("dense plain", "peak")))
    print("\nThe first cases: the 300 KB table (%d KB out) and T1 (%.1f MB out) with the small lists, loading the "
          "large lists (%d pairs, %d records):" % (os.path.getsize(copyreal) // 1000, os.path.getsize(copy) / 1e6,
                                                    pairs, records))
    goals("real", "t1", "loading", pairs, records)
    for f in (out, copy, copyreal, copyrealsize):
        os.remove(f)


if __name__ == "__main__":
    main()
