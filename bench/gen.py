#!/usr/bin/env python3
"""Writes the benchmark cases into a folder (default bench/data):

  small/map-*.lst   about 3,500 pairs
  large/map-*.lst   about 300,000 pairs (the small lists' pairs among them)
  table.c           about 30 MB, about 300,000 entry lines
  table-300k.c      its first 300 KB, closed like a table: the size of a
                    real table
  one.c             a one-line table
  shapes/*/map-*.lst  lists of about 2 MB whose lines have long names and
                    many modules, and as much of ordinary pairs
  real/map-*.lst    lists shaped like real ones: 3,452 pairs for 2,894
                    names, short modules, many names on several lines
  real/table.c      about 300 KB shaped like a real table, with those lists
  real/table-30m.c  the same shape, about 30 MB
  realload/map-*.lst  about 300,000 pairs of that shape, the real lists'
                    lines among them

The small and large lists and their tables are the first cases, kept so
that their figures go on; the real ones follow the shape of real tables and
lists (bench/shape.py prints it, and gen.py prints it for what it wrote).

Descriptions look like real device names: vendors, models, slashes,
brackets and parentheses, some over 99 characters. Some entry lines name
devices no list knows, and some descriptions map to several modules.
Every run writes the same bytes.
"""
import os
import random
import sys

import shape

VENDORS = ["Adaptec", "BusLogic", "Symbios Logic", "LSI Logic / Symbios Logic", "QLogic Corp.", "Intel Corporation",
           "3Com Corporation", "Realtek Semiconductor Co., Ltd.", "Broadcom Inc. and subsidiaries", "Matrox Electronics",
           "S3 Graphics Ltd.", "ATI Technologies Inc", "NVIDIA Corporation", "Digital Equipment Corporation",
           "Advanced Micro Devices, Inc. [AMD]", "Mylex Corporation", "Initio Corporation", "Tekram Technology Co.,Ltd.",
           "Silicon Integrated Systems [SiS]", "VIA Technologies, Inc.", "Cirrus Logic", "Trident Microsystems",
           "National Semiconductor Corporation", "Compaq Computer Corporation", "Emulex Corporation"]
KINDS = ["SCSI Controller", "Ultra2 SCSI Host Adapter", "Fast Ethernet Controller", "Gigabit Ethernet Adapter",
         "PCI-X Fibre Channel Adapter", "RAID Controller", "VGA Compatible Controller", "3D Accelerator",
         "Network Connection", "Host Bus Adapter", "10/100BaseTX", "Dual Channel Ultra320 SCSI"]
EXTRAS = ["(rev 01)", "(rev 0a)", "[Cyclone]", "[Tornado]", "[MultiMaster 10]", "(PCI-X)", "[Ethernet Pro 100]",
          "(OEM)", "w/ Boot ROM", "(Low Profile)", "[Mobility Radeon]", "(ICH6 Family)", "[Boomerang]"]
MODULES = {"scsi": ["aic7xxx", "aic79xx", "BusLogic", "sym53c8xx", "ncr53c8xx", "qla1280", "qla2xxx", "megaraid",
                    "DAC960", "initio", "dc395x", "mptscsih", "lpfc", "gdth", "ips"],
           "eth": ["e100", "eepro100", "e1000", "3c59x", "8139too", "tg3", "tulip", "de4x5", "pcnet32", "natsemi",
                   "via-rhine", "sis900", "b44", "bnx2"],
           "video": ['"Card:Matrox Millennium G200"', '"Card:S3 Trio64V+ (generic)"', '"Card:ATI Mach64"',
                     '"Card:NVIDIA GeForce (generic)"', '"Card:Cirrus Logic GD5446"', '"Card:Trident 9440"',
                     '"Card:VESA driver (generic)"']}


def model(rng):
    return rng.choice(["%s%d" % (rng.choice(["AHA-", "BT-", "53c", "QLA", "82", "3c9", "RTL8", "BCM57", "G", "Trio"]),
                                  rng.randrange(10, 99999)),
                       "%d/%d" % (rng.randrange(100, 9999), rng.randrange(1, 99))])


def description(rng):
    m = model(rng)
    words = [rng.choice(VENDORS), m, rng.choice(KINDS)]
    for _ in range(rng.choice([0, 0, 1, 1, 2, 6])):  # a few grow past 99 characters
        words.append(rng.choice(EXTRAS))
    if rng.random() < 0.5:
        words.append("Subsystem: %s %d" % (rng.choice(VENDORS), rng.randrange(1000, 9999)))
    return " ".join(words)


def names(rng, count, taken, make=description):
    out = []
    while len(out) < count:
        d = make(rng)
        if d not in taken:
            taken.add(d)
            out.append(d)
    return out


def pairline(rng, name, kind):
    mods = MODULES[kind]
    n = rng.choice([1, 1, 1, 1, 2, 3])  # several modules for some descriptions
    return "%s | %s\n" % (name, " ".join(rng.sample(mods, n)))


def writelists(folder, rng, known, extra):
    os.makedirs(folder, exist_ok=True)
    kinds = ["scsi", "eth", "video"]
    lines = {k: ["# %s devices: description | modules\n" % k] for k in kinds}
    for i, name in enumerate(known):
        lines[kinds[i % 3]].append(pairline(rng, name, kinds[i % 3]))
    for i, name in enumerate(extra):
        lines[kinds[i % 3]].append(pairline(rng, name, kinds[i % 3]))
    for k in kinds:
        with open(os.path.join(folder, "map-%s.lst" % k), "w") as f:
            f.writelines(lines[k])


OPENING = "/* PCI devices the installer knows. */\nstruct pci_module_map scsi_pci_ids[] = {\n"


def writetable(path, body, limit=None):
    """A table of body's lines, or of its first lines up to just past limit
    bytes, closed as a table is."""
    with open(path, "w") as f:
        f.write(OPENING)
        size = 0
        for line in body:
            if limit is not None and size > limit:
                break
            f.write(line)
            size += len(line)
        f.write("\t{ 0, 0, NULL },\n};\n")


# The real lists' shape: 3,452 pairs for 2,894 names. CHAINS counts the
# names on several lines (a chain) by the chain's length: 375 names on 933
# lines; LENGTHS is each name's number of lines.
CHAINS = {2: 268, 3: 75, 4: 20, 5: 4, 6: 3, 8: 2, 10: 1, 12: 1, 16: 1}
LENGTHS = [1] * 2519 + [n for n, count in CHAINS.items() for _ in range(count)]
REALMODULES = {"scsi": ["aic7xxx", "aic79xx", "BusLogic", "sym53c8xx", "qla1280", "qla2xxx", "megaraid", "DAC960",
                        "initio", "dc395x", "mptscsih", "lpfc", "gdth", "ips", "3w-xxxx", "a100u2w", "nsp32",
                        "aacraid", "atp870u", "fdomain"],
               "eth": ["e100", "eepro100", "e1000", "3c59x", "8139too", "tg3", "tulip", "de4x5", "pcnet32", "natsemi",
                       "via-rhine", "sis900", "b44", "bnx2", "8139cp", "r8169", "forcedeth", "skge", "dl2k",
                       "ne2k-pci", "epic100", "acenic", "typhoon", "ns83820"],
               "video": ["mga", "ati", "r128", "radeon", "nv", "s3", "s3virge", "savage", "cirrus", "trident", "sis",
                         "tdfx", "i810", "neomagic", "chips", "glint", "vesa", "vmware", "fbdev", "ark", "tseng",
                         "i128", '"Card:VESA (generic)"']}


def realdescription(rng):
    # About 59 bytes: entry lines of 88.
    words = [rng.choice(VENDORS), model(rng), rng.choice(KINDS)]
    return " ".join(words + rng.sample(EXTRAS, rng.choice([0, 0, 0, 1, 1, 1, 2])))


def realline(rng, name, kind):
    # About 1.14 modules a line: with the chains, 1.76 records a found key.
    n = rng.choices((1, 2, 3), (88, 10, 2))[0]
    return "%s | %s\n" % (name, " ".join(rng.sample(REALMODULES[kind], n)))


def realblocks(rng, names):
    """The list lines of names, as many as LENGTHS gives them, in blocks that
    keep together in a list: a name on one line; a chain in a row in one
    list (half of the chains), whose lines the program keeps as one pair;
    or a chain whose lines stand apart, in one list or across the three.
    Returns the blocks of each list, shuffled, and each line's name."""
    lengths = LENGTHS * (len(names) // len(LENGTHS))
    rng.shuffle(lengths)
    kinds = ["scsi", "eth", "video"]
    blocks = {k: [] for k in kinds}
    for i, (name, n) in enumerate(zip(names, lengths)):
        kind = kinds[i % 3]
        how = rng.choice(["row", "row", "apart", "across"])
        if n == 1 or how == "row":
            blocks[kind].append([realline(rng, name, kind) for _ in range(n)])
        else:
            for j in range(n):
                k = kinds[(i + j) % 3] if how == "across" else kind
                blocks[k].append([realline(rng, name, k)])
    for k in kinds:
        rng.shuffle(blocks[k])
    return blocks, [name for name, n in zip(names, lengths) for _ in range(n)]


def writereal(folder, *blocks):
    os.makedirs(folder, exist_ok=True)
    for k in ("scsi", "eth", "video"):
        with open(os.path.join(folder, "map-%s.lst" % k), "w") as f:
            f.write("# %s devices: a description, a bar, then its modules\n" % k)
            for b in blocks:
                for lines in b[k]:
                    f.writelines(lines)


def realentries(rng, drawn, unknown):
    """Entry lines without end: in each round the name of every list line
    once, in shuffled order, so that a name comes as often as it has list
    lines (which makes 27% of found keys names on several lines), and one
    line in a hundred with a name no list knows."""
    while True:
        order = drawn[:]
        rng.shuffle(order)
        for i, name in enumerate(order):
            if i % 99 == 0:
                yield '\t{ 0x%04x, 0x%04x, N_("%s") },\n' % (rng.randrange(65536), rng.randrange(65536),
                                                            rng.choice(unknown))
            yield '\t{ 0x%04x, 0x%04x, N_("%s") },\n' % (rng.randrange(65536), rng.randrange(65536), name)


def writerealcases(out):
    rng = random.Random(2027)
    taken = set()
    real = names(rng, len(LENGTHS), taken, realdescription)
    unknown = names(rng, 300, taken, realdescription)
    extra = names(rng, len(LENGTHS) * 86, taken, realdescription)  # with the real ones, about 300,000 pairs
    blocks, drawn = realblocks(random.Random(3), real)
    writereal(os.path.join(out, "real"), blocks)
    writereal(os.path.join(out, "realload"), blocks, realblocks(random.Random(4), extra)[0])
    body = []
    size = 0
    for line in realentries(random.Random(5), drawn, unknown):
        if size >= 30_000_000:
            break
        body.append(line)
        size += len(line)
    writetable(os.path.join(out, "real", "table-30m.c"), body)
    writetable(os.path.join(out, "real", "table.c"), body, 300_000)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "data")
    rng = random.Random(2026)
    taken = set()
    known = names(rng, 2350, taken)      # with one to three modules: about 3,500 pairs
    unknown = names(rng, 300, taken)     # in the table, in no list
    extra = names(rng, 198000, taken)    # only in the large lists

    writelists(os.path.join(out, "small"), random.Random(1), known, [])
    writelists(os.path.join(out, "large"), random.Random(1), known, extra)

    body = []
    size = 0
    while size < 30_000_000:
        name = rng.choice(unknown) if rng.random() < 0.05 else rng.choice(known)
        line = '\t{ 0x%04x, 0x%04x, N_("%s") },\n' % (rng.randrange(65536), rng.randrange(65536), name)
        if rng.random() < 0.02:
            line = "\t/* %s */\n" % rng.choice(KINDS)
        body.append(line)
        size += len(line)
    writetable(os.path.join(out, "table.c"), body)
    writetable(os.path.join(out, "table-300k.c"), body, 300_000)
    with open(os.path.join(out, "one.c"), "w") as f:
        f.write(OPENING.splitlines(True)[1])

    # Each shape in map-scsi.lst, the other lists empty.
    shapes = {
        "ordinary": "".join("card %d | mod%d\n" % (i, i) for i in range(95000)),
        "longname": "n" * 1000000 + " |" + " m" * 500000 + "\n",
        "emptymodules": "n" * 65536 + " |" + ' ""' * 660000 + "\n",
        "longnames": "".join("n" * 100000 + "%d |" % i + " m" * 10000 + "\n" for i in range(20)),
        # Lists dense in records, against ordinary lines of about 40 bytes:
        # memory and work must follow the bytes, not the records.
        "plain": "".join("PCI card model %08d (rev %02d) | mod%05d\n" % (i, i % 100, i % 100000) for i in range(52000)),
        "bars": "|a\n" * 700000,
        "quotes": "x|" + '""' * 1000000 + "\n",
        "twenty": "".join("card %d|" % i + ' ""' * 20 + "\n" for i in range(30000)),
        "words": "x|" + "a " * 1000000 + "\n",
    }
    for name, text in shapes.items():
        folder = os.path.join(out, "shapes", name)
        os.makedirs(folder, exist_ok=True)
        for k in ("scsi", "eth", "video"):
            with open(os.path.join(folder, "map-%s.lst" % k), "w") as f:
                f.write(text if k == "scsi" else "")

    writerealcases(out)
    shape.show(os.path.join(out, "real"), os.path.join(out, "real", "table.c"))
    shape.show(os.path.join(out, "real"), os.path.join(out, "real", "table-30m.c"))
    shape.show(os.path.join(out, "realload"))


if __name__ == "__main__":
    main()
