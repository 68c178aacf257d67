"""What the benchmarks measure of one run of a command: counts that no load
on the machine changes (instructions, minor page faults, system calls)
beside the CPU time and the wall time of the child."""
import re
import subprocess
import tempfile
import time


# The small program that starts each measured run: bench/rusage.cpp.
RUSAGE = "rusage"


def once(argv, stdin, stdout, cwd):
    """Runs argv once; its CPU time (user+sys) and wall time in seconds, its
    minor faults, and its peak resident memory in KiB."""
    with tempfile.NamedTemporaryFile("r") as report, open(stdin, "rb") as i, open(stdout, "wb") as o:
        start = time.perf_counter()
        subprocess.run([RUSAGE, report.name] + argv, stdin=i, stdout=o, cwd=cwd, check=True)
        wall = time.perf_counter() - start
        user, sys, faults, peak = map(int, report.read().split())
    return {"cpu": (user + sys) / 1e6, "wall": wall, "faults": faults, "peak": peak}


def instructions(argv, stdin, stdout, cwd):
    """The user-space instructions of one run, loader included, counted by
    callgrind: the same for the same program and input, whatever else the
    machine does."""
    with open(stdin, "rb") as i, open(stdout, "wb") as o:
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv, stdin=i,
                           stdout=o, stderr=subprocess.PIPE, cwd=cwd, check=True, text=True)
    return int(re.search(r"Collected : (\d+)", r.stderr).group(1))


def syscalls(argv, stdin, stdout, cwd):
    """The system calls of one run, threads included, counted by strace."""
    with tempfile.NamedTemporaryFile("r") as summary, open(stdin, "rb") as i, open(stdout, "wb") as o:
        subprocess.run(["strace", "-f", "-c", "-o", summary.name] + argv, stdin=i, stdout=o, cwd=cwd, check=True)
        total = [line for line in summary.read().splitlines() if line.rstrip().endswith("total")]
    # "100.00    0.000123           1        75         2 total": the calls
    # are the first whole number after the two times.
    return int(total[-1].split()[3])
