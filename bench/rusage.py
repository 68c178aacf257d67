#!/usr/bin/env python3
"""Counts what builds of the program cost the system on the real-size case
(bench/data/table-300k.c with the small lists): CPU time, user plus system,
and minor page faults, from wait4, which neither the clock's drift nor a
busy second core moves as much as wall time.

usage: rusage.py ROUNDS PROGRAM...

Each round runs every program once, in an order shuffled each round; the
medians are printed, and for each program after the first its median
per-round ratio of CPU time to the first's.
"""
import os
import random
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def run(prog, table, out):
    # posix_spawn, not fork: a forked copy of this interpreter would count
    # its own copy-on-write faults to the program.
    with open(table, "rb") as i, open(out, "wb") as o:
        pid = os.posix_spawn(prog, [prog], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, i.fileno(), 0), (os.POSIX_SPAWN_DUP2, o.fileno(), 1)])
        _, status, ru = os.wait4(pid, 0)
    if status != 0:
        sys.exit("%s failed: status %d" % (prog, status))
    return ru.ru_utime + ru.ru_stime, ru.ru_minflt


def main():
    rounds = int(sys.argv[1])
    progs = [os.path.abspath(p) for p in sys.argv[2:]]
    data = os.path.join(HERE, "data")
    table = os.path.join(data, "table-300k.c")
    out = os.path.join(data, "rusage-out")
    os.chdir(os.path.join(data, "small"))  # the lists
    rng = random.Random(1)
    cpu = {p: [] for p in progs}
    faults = {p: [] for p in progs}
    for _ in range(rounds):
        order = list(progs)
        rng.shuffle(order)
        for p in order:
            c, f = run(p, table, out)
            cpu[p].append(c)
            faults[p].append(f)
    os.remove(out)
    base = cpu[progs[0]]
    print("real size, %d rounds: median CPU time (user+sys), minor faults, CPU time over the first's" % rounds)
    for p, name in zip(progs, sys.argv[2:]):
        ratio = statistics.median(x / y for x, y in zip(cpu[p], base))
        print("  %-40s %.3f ms  %5d  %.3f" % (name, statistics.median(cpu[p]) * 1000, statistics.median(faults[p]),
                                            ratio))


if __name__ == "__main__":
    main()
