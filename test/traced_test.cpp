// Faults injected into the program's system calls with strace, which
// needs to trace it: these cannot run under an emulator.
#include "helpers.h"
#include "program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

using rows::PrintTo;

// A fault injected with strace into one call on standard input or output,
// or on a list: an error, or a result the call may give.
struct injectcase {
    const char* what;
    const char* call;    // read, write, close, fstat or lseek
    const char* on;      // the list, or "in" for standard input, "out" for standard output
    int later;           // the injected call is this many calls of its kind after the first on the descriptor
    const char* inject;  // strace's error=... or retval=...
    int status;
    const char* err;  // an error's name for the system's text, as in a scene; when the status is 0, the output
                      // is that of a run without the fault
    const char* redirect = "PROG <in >out";
};

// The system calls that make a call of the table, as strace names them: the
// status of a file is asked by another call in each C library and on each
// machine, and a 32-bit system seeks with _llseek.
std::string syscalls(const std::string& call)
{
    if (call == "fstat")
        return "/^(new)?fstat(at)?(64)?$|^statx$";
    if (call == "lseek")
        return "/^_?llseek$|^lseek$";
    return call;
}

// The program run under strace.
class traced : public program {
protected:
    // The command that traces the program; the leak checker cannot run
    // under a tracer, and a run that hangs is ended after 20 s. setarch -R
    // fixes the address layout, so that a sanitizer's runtime makes the same
    // calls in the counted run as in the run with the error. A plain build
    // makes the same calls whatever the layout, so where personality is
    // refused, as a container's seccomp profile commonly does, it is traced
    // without setarch. Tried once.
    static const std::string& tracer()
    {
        static const std::string base = "ASAN_OPTIONS=detect_leaks=0 timeout 20 ";
        static const bool fixed = SANITIZED || probe("setarch -R true").status == 0;
        static const std::string t = base + (fixed ? "setarch -R strace " : "strace ");
        return t;
    }
    const std::string strace = tracer();

    // A container's seccomp profile commonly refuses ptrace: the command is
    // tried once on true, and the first line of its message says why it
    // failed (the lines after it name process numbers, which would make
    // the reason another in every test).
    void SetUp() override
    {
        program::SetUp();
        SKIP_IF_MISSING(!have("strace"), "strace is not installed");
        static const result tried = probe(strace + "-o /dev/null true");
        SKIP_IF_MISSING(tried.status != 0, "strace cannot trace here: `" + strace + "-o /dev/null true` gave status " +
                                               std::to_string(tried.status) + ": " +
                                               tried.out.substr(0, tried.out.find('\n')));
    }
};

class ioerror : public traced, public testing::WithParamInterface<injectcase> {
protected:
    // Which call of its kind the first one on the case's descriptor is, in a
    // trace of the program; 0 if there is none. What the runtime does first
    // decides it, so it is counted. A list is opened by openat, or by open
    // where the C library calls that (musl on x86_64); the regular
    // expression names open only where the machine has it.
    int callnumber()
    {
        const injectcase& c = GetParam();
        const std::string set = syscalls(c.call);
        const std::string redirect = c.redirect;
        // (input that is output is refused: the trace is of that run)
        run(strace + "-o trace -e 'trace=/^open(at)?$," + set + "' " + redirect);
        std::ifstream trace(dir / "trace");
        const std::string on = c.on;
        std::string fd = on == "in" ? "0" : on == "out" ? "1" : "";
        const std::regex name(set[0] == '/' ? set.substr(1) : "^" + set + "$");
        int n = 0;
        for (std::string line; std::getline(trace, line);) {
            if (fd.empty() && line.find("\"" + on + "\"") != std::string::npos)
                fd = line.substr(line.rfind(' ') + 1);
            const std::size_t open = line.find('(');
            if (open == std::string::npos || !std::regex_search(line.substr(0, open), name))
                continue;
            ++n;
            // read(fd, ...) or close(fd)
            const std::string args = line.substr(open + 1);
            if (!fd.empty() && (args.rfind(fd + ",", 0) == 0 || args.rfind(fd + ")", 0) == 0))
                return n;
        }
        return 0;
    }
};

TEST_P(ioerror, fails)
{
    const injectcase& c = GetParam();
    const result clean = run();
    const int n = callnumber();
    ASSERT_GT(n, 0);
    const std::string call = c.call;
    const std::string set = "'" + syscalls(call) + "'";
    const std::string input = get("in");
    std::filesystem::remove(dir / "out");
    const result r = run(strace + "-o /dev/null -e trace=" + set + " -e inject=" + set + ":" + c.inject +
                         ":when=" + std::to_string(n + c.later) + " " + c.redirect);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, worded(c.err));
    if (c.status == 0) {
        EXPECT_EQ(r.out, clean.out);
    } else if (call != "write" && call != "close") {
        EXPECT_EQ(r.out, "") << "a failed read or check stops the run before anything is written";
        EXPECT_EQ(get("in"), input) << "the input is as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    all, ioerror,
    testing::Values(
        // errors
        injectcase{"reading input", "read", "in", 0, "error=EIO", 1, "Cant read input: EIO\n"},
        injectcase{"reading scsi", "read", "map-scsi.lst", 0, "error=EIO", 1, "Cant find scsi mapping file\n"},
        injectcase{"reading eth", "read", "map-eth.lst", 0, "error=EIO", 1, "Cant find eth mapping file\n"},
        injectcase{"reading video", "read", "map-video.lst", 0, "error=EIO", 1, "Cant find video mapping file\n"},
        injectcase{"writing output", "write", "out", 0, "error=EIO", 1, "Cant write output: EIO\n"},
        injectcase{"closing output", "close", "out", 0, "error=EIO", 1, "Cant write output: EIO\n"},
        // a write that writes nothing cannot be retried for ever
        injectcase{"a write of nothing", "write", "out", 0, "retval=0", 1, "Cant write output: EIO\n"},
        // a check that cannot be made fails the run, the input as it was
        injectcase{"the status of a list", "fstat", "map-video.lst", 0, "error=EIO", 1,
                   "Cant find video mapping file\n"},
        injectcase{"the status of input", "fstat", "in", 0, "error=EIO", 1, "Cant read input: EIO\n"},
        injectcase{"the status of input that is output", "fstat", "in", 0, "error=EIO", 1, "Cant read input: EIO\n",
                   "PROG <in >>in"},
        injectcase{"the status of output that is input", "fstat", "out", 0, "error=EIO", 1, "Cant write output: EIO\n",
                   "PROG <in >>in"},
        injectcase{"the offset of input that is output", "lseek", "in", 0, "error=EIO", 1, "Cant read input: EIO\n",
                   "PROG <in >>in"},
        // calls interrupted by a signal are made again
        injectcase{"reading input interrupted", "read", "in", 0, "error=EINTR", 0, ""},
        injectcase{"reading input interrupted at its end", "read", "in", 1, "error=EINTR", 0, ""},
        injectcase{"reading a list interrupted", "read", "map-eth.lst", 0, "error=EINTR", 0, ""},
        injectcase{"writing output interrupted", "write", "out", 0, "error=EINTR", 0, ""}),
    rowname());

// A table of short lines is read in large pieces, not a line or so at a
// time: a few reads for every 64 KiB of input.
TEST_F(traced, readsinlargepieces)
{
    const std::string why = filelimit(6450000);
    SKIP_IF_MISSING(!why.empty(), why);
    const result r =
        run("yes '\t{ 0x1000, 0x000f, N_(\"Symbios 53c875\") },' | head -n 150000 >table && " + strace +
            "-o trace -e trace=read PROG <table >out && grep -c '^read(0,' trace >reads && wc -c <table >bytes");
    ASSERT_EQ(r.status, 0) << r.err;
    const long reads = std::stol(get("reads"));
    const long bytes = std::stol(get("bytes"));
    EXPECT_LE(reads, bytes / 32768 + 4) << reads << " reads of " << bytes << " bytes";
}

}  // namespace
