#!/usr/bin/env python3
"""Prints the shape of a case, beside that of real tables and lists:

  bench/shape.py LISTS [TABLE]

LISTS is the folder of the lists. The column "real" gives what real tables
and lists hold, to be matched within a few percent; for larger lists, their
shape.

Output lines are counted from the lists, as the README's rules read the
lines gen.py writes (a quoted module may hold blanks), without running the
program.
"""
import collections
import os
import re
import sys

MODULE = re.compile(r'"([^"]*)"|([^\s"]+)')
OPENING = "struct pci_module_map scsi_pci_ids[] = {\n"
BLANKS = " \t\n\r\v\f"


def readlists(folder):
    """Each name's modules, in list order, and how many lines give it."""
    records = collections.defaultdict(list)
    lines = collections.Counter()
    for k in ("scsi", "eth", "video"):
        with open(os.path.join(folder, "map-%s.lst" % k), encoding="latin-1") as f:
            for line in f:
                if "|" in line:
                    name, _, mods = line.rpartition("|")
                    name = name.strip(BLANKS)
                    records[name] += [(a or b).strip(BLANKS) for a, b in MODULE.findall(mods.strip(BLANKS))]
                    lines[name] += 1
    return records, lines


def mean(xs):
    xs = list(xs)
    return sum(xs) / len(xs)


def show(folder, table=None):
    records, lines = readlists(folder)
    pairs = sum(lines.values())
    rows = [("list lines (pairs), names", "%d, %d" % (pairs, len(lines)), "3,452, 2,894"),
            ("names on several list lines", "%.1f%%" % (100 * sum(n > 1 for n in lines.values()) / len(lines)),
             "13%"),
            ("pairs a name", "%.3f" % (pairs / len(lines)), "1.193"),
            ("module, average bytes, of the records", "%.2f" % mean(len(m) for ms in records.values() for m in ms),
             "5.9"),
            ("name, average bytes, of the pairs", "%.1f" % mean(len(n) for n in lines.elements()), "")]
    if table:
        entries = size = out = unknown = found = several = 0
        modules = []
        with open(table, encoding="latin-1") as f:
            inside = False
            for line in f:
                if not inside:
                    inside = line == OPENING
                    continue
                if '"' not in line:
                    continue
                entries += 1
                size += len(line)
                key = line[line.index('"') + 1:line.rindex('"')]
                mods = records.get(key)
                if mods:
                    found += 1
                    several += lines[key] > 1
                    out += len(mods)
                    modules += map(len, mods)
                else:
                    unknown += 1
                    out += 1
        rows = [("entry lines", "%d" % entries, ""),
                ("entry line, average bytes", "%.1f" % (size / entries), "88"),
                ("output lines an entry line", "%.3f" % (out / entries), "1.76"),
                ("input bytes an output line", "%.1f" % (os.path.getsize(table) / out), "50"),
                ("module, average bytes, of the output lines", "%.2f" % mean(modules), "5.9"),
                ("found keys whose name has several list lines", "%.1f%%" % (100 * several / found), "27%"),
                ("keys no list knows", "%.2f%%" % (100 * unknown / entries), "1%")] + rows
    size = sum(os.path.getsize(os.path.join(folder, "map-%s.lst" % k)) for k in ("scsi", "eth", "video"))
    print("%s, %.1f MB, with the lists of %s, %.1f MB" % (table, os.path.getsize(table) / 1e6, folder, size / 1e6)
          if table else "the lists of %s, %.1f MB" % (folder, size / 1e6))
    print("  %-46s %14s %14s" % ("", "this case", "real"))
    for r in rows:
        print("  %-46s %14s %14s" % r)


if __name__ == "__main__":
    if not 2 <= len(sys.argv) <= 3:
        sys.exit(__doc__)
    show(*sys.argv[1:])
