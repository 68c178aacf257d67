// Faults injected into the program's system calls with strace, which
// needs to trace it: these cannot run under an emulator.
#include "helpers.h"
#include "program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using rows::PrintTo;

// An I/O error injected with strace into one call on standard input or
// output, or on a list.
struct injectcase {
    const char* what;
    const char* call;  // read or close
    const char* file;  // the list, or nullptr for standard input (read) or output (close)
    const char* err;
};

class ioerror : public program, public testing::WithParamInterface<injectcase> {
protected:
    // The leak checker cannot run under a tracer. The address layout is
    // fixed, so that a sanitizer's runtime makes the same calls in the
    // counted run as in the run with the error.
    const std::string strace = "ASAN_OPTIONS=detect_leaks=0 setarch -R strace ";

    // Which call of its kind the first one on the case's descriptor is, in a
    // trace of the program; 0 if there is none. What the runtime does first
    // decides it, so it is counted.
    int callnumber()
    {
        const std::string call = GetParam().call;
        EXPECT_EQ(run(strace + "-o trace -e trace=openat," + call + " PROG <in >out").status, 0);
        std::ifstream trace(dir / "trace");
        std::string fd = GetParam().file != nullptr ? "" : call == "read" ? "0" : "1";
        int n = 0;
        for (std::string line; std::getline(trace, line);) {
            if (GetParam().file != nullptr &&
                line.find(std::string("\"") + GetParam().file + "\"") != std::string::npos)
                fd = line.substr(line.rfind(' ') + 1);
            if (line.rfind(call + "(", 0) != 0)
                continue;
            ++n;
            // read(fd, ...) or close(fd)
            if (!fd.empty() && (line.rfind(call + "(" + fd + ",", 0) == 0 || line.rfind(call + "(" + fd + ")", 0) == 0))
                return n;
        }
        return 0;
    }
};

TEST_P(ioerror, fails)
{
    if (!have("strace"))
        GTEST_SKIP() << "strace is not installed";
    const int n = callnumber();
    ASSERT_GT(n, 0);
    const std::string call = GetParam().call;
    const result r = run(strace + "-o /dev/null -e trace=" + call + " -e inject=" + call +
                         ":error=EIO:when=" + std::to_string(n) + " PROG <in >out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, GetParam().err);
    // A failed read stops the run before anything is written.
    EXPECT_EQ(r.out.empty(), call == "read");
}

INSTANTIATE_TEST_SUITE_P(
    all, ioerror,
    testing::Values(injectcase{"reading input", "read", nullptr, "Cant read input: Input/output error\n"},
                    injectcase{"reading scsi", "read", "map-scsi.lst", "Cant find scsi mapping file\n"},
                    injectcase{"reading eth", "read", "map-eth.lst", "Cant find eth mapping file\n"},
                    injectcase{"reading video", "read", "map-video.lst", "Cant find video mapping file\n"},
                    injectcase{"closing output", "close", nullptr, "Cant write output: Input/output error\n"}),
    rowname());

}  // namespace
