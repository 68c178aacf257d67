// The program with its address space capped by ulimit -v. Under an
// emulator the cap would fall on the emulator, and a sanitized build
// reserves far more address space than it uses, so these run natively, in
// the plain build only: a sanitized build has none of them, and no skip to
// report.
#include "helpers.h"
#include "program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#if !SANITIZED
namespace {

using rows::PrintTo;

class capped : public program {};

TEST_F(capped, inputlinetoolong)
{
    const result r = run("ulimit -v 200000; head -c 300000000 /dev/zero | PROG >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cant allocate memory\n");
}

// A list larger than the cap is refused by its size, before any of it is
// read: the run stays small, where reading it would grow to the cap.
TEST_F(capped, listtoolong)
{
    constexpr std::uintmax_t bytes = 300000000;
    const std::string why = filelimit(bytes);
    SKIP_IF_MISSING(!why.empty(), why);
    SKIP_IF_MISSING(!notime().empty(), notime());
    const result r = run("head -c " + std::to_string(bytes) + " /dev/zero >map-eth.lst; ulimit -v 200000; " + timed() +
                         "PROG <in >out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cant allocate memory\n");
    EXPECT_LT(std::stol(get("mem")), 16384) << "KiB at the peak";
}

// A list from a pipe, which has no size to go by: its buffer grows with
// what it holds, not with the number of reads that brought it, and each
// read stays within its room. The list is 20,000 pair lines of 1,000
// bytes, blanks after their module, of which no byte could change or go
// without changing the output.
TEST_F(capped, listfromapipe)
{
    const result r = pipedlist("seq 1 20000 | awk '{ printf \"Card | m%-991s\\n\", $1 }'", "ulimit -v 150000 &&");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // (appended: a chain of + here draws a false -Wrestrict from GCC 12)
    std::string want = openingline;
    const auto card = [&](const std::string& module) {
        want.append("\t{ 1, N_(\"Card\"), ( \"").append(module).append("\" )},\n");
    };
    card("sc");
    for (int i = 1; i <= 20000; ++i)
        card(std::string("m").append(std::to_string(i)));
    card("vi");
    want += "\t{ 2, N_(\"Other\"), ( \"UNKNOWN\" )},\n};\n";
    EXPECT_TRUE(r.out == want) << r.out.size() << " bytes of output, " << want.size() << " expected";
}

// Three lists of 21 MB under a cap a little above what they hold: room for
// all of them is taken at once, as their sizes show, and they are read into
// it; room that grew as they were read would be copied, and take half as
// much again. The room guessed for their records does not fit the cap
// either, and the run goes on without it.
TEST_F(capped, roomatonce)
{
    const std::string why = filelimit(21000000);
    SKIP_IF_MISSING(!why.empty(), why);
    const result r = run("for f in map-scsi.lst map-eth.lst map-video.lst; do printf 'Card | sc\\n' >$f && "
                         "truncate -s 21000000 $f; done && (ulimit -v 90000 && exec PROG <in >out)");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, openingline + "\t{ 1, N_(\"Card\"), ( \"sc\" )},\n\t{ 1, N_(\"Card\"), ( \"sc\" )},\n" +
                         "\t{ 1, N_(\"Card\"), ( \"sc\" )},\n\t{ 2, N_(\"Other\"), ( \"UNKNOWN\" )},\n};\n");
}

// A small table runs in little memory: under a data limit (ulimit -d) of
// 2.5 MiB, and an address space (ulimit -v) of 6 MiB. The arena's first
// mapping takes a huge page, and no more than that for a moment to put it
// on a huge page's boundary.
struct smallcase {
    const char* what;
    const char* limit;
};

class small : public program, public testing::WithParamInterface<smallcase> {};

TEST_P(small, table)
{
    const std::string want = run().out;
    const result r = run(std::string("(ulimit ") + GetParam().limit + " && exec PROG <in >out)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
}

INSTANTIATE_TEST_SUITE_P(all, small,
                         testing::Values(smallcase{"data", "-d 2560"}, smallcase{"address space", "-v 6144"}),
                         rowname());

// Lines one after another with one name share a run, so that a list dense
// in records, 700,000 lines "|a", takes little more memory than a list of
// ordinary pairs as long: under three times as much, in huge pages, where
// a run a line took four times as much.
TEST_F(program, densememory)
{
    SKIP_IF_MISSING(!notime().empty(), notime());
    const result r = run("yes '|a' | head -n 700000 >bars && "
                         "seq 1 52000 | sed 's/.*/PCI card model & (rev 00) | module&/' | head -c 2100000 >plain && "
                         ": >map-eth.lst && : >map-video.lst && for l in plain bars; do cp $l map-scsi.lst && " +
                         timed("$l.mem") + "PROG </dev/null >out || exit; done");
    ASSERT_EQ(r.status, 0) << r.err;
    const long plain = std::stol(get("plain.mem"));
    const long bars = std::stol(get("bars.mem"));
    EXPECT_LT(bars, 3 * plain) << bars << " KiB at the peak, against " << plain << " KiB for ordinary pairs";
}

// At every cap from one the program cannot even start under to one it runs
// under, 10 KiB apart, it gives the whole output or says that memory ran
// out, whatever allocation the cap first refuses; it never aborts. Under
// the lowest caps the kernel, the dynamic loader or the C library's own
// start-up fails before any code of the program runs, with status 126 or
// 127, or killed by SIGSEGV or SIGKILL; once the program has run under a
// cap, it must run under every larger one.
TEST_F(capped, everycap)
{
    // A preloaded library runs in the program's address space, and under a
    // low cap fails with messages of its own.
    SKIP_IF_MISSING(!preloaded().empty(), "a library is preloaded into the program (LD_PRELOAD=" + preloaded() +
                                              "), which fails under low caps with messages of its own");
    const std::string want = run().out;
    ASSERT_NE(want, "");
    bool ran = false;
    long kib = 100;
    for (; kib < 100000; kib += 10) {
        const result r = run("(ulimit -v " + std::to_string(kib) + " && exec PROG <in >out)");
        if (!ran && (r.status == 126 || r.status == 127 || r.status == 128 + SIGSEGV || r.status == 128 + SIGKILL))
            continue;
        ASSERT_GT(kib, 100) << "the smallest cap already starts the program";
        ran = true;
        if (r.status == 0 && r.out == want && r.err.empty())
            break;
        ASSERT_EQ(r.status, 1) << kib << " KiB: " << r.err;
        ASSERT_EQ(r.err, "Cant allocate memory\n") << kib << " KiB";
    }
    EXPECT_LT(kib, 100000) << "no cap gives the output";
}

// A table of tens of megabytes in short lines, under a cap a little above
// what the small table needs: the buffers stay bounded by the longest line
// and by the writer's largest size, so the whole output comes.
TEST_F(capped, manyshortlines)
{
    const std::string lines = "a line of the table with no quote in it\n";
    constexpr long count = 1000000;
    const std::string why = filelimit(lines.size() * count);
    SKIP_IF_MISSING(!why.empty(), why);
    const std::string want = run().out;
    long kib = 1024;
    for (; kib < 100000; kib += 256)
        if (run("(ulimit -v " + std::to_string(kib) + " && exec PROG <in >out)").out == want)
            break;
    ASSERT_LT(kib, 100000) << "no cap gives the output";
    put("small", want);
    const result r = run("yes '" + lines.substr(0, lines.size() - 1) + "' | head -n " + std::to_string(count) +
                         " >lines && cat in lines >big && cat small lines >want && rm lines && (ulimit -v " +
                         std::to_string(kib + 4096) + " && exec PROG <big >out)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::system(("cmp -s '" + (dir / "out").string() + "' '" + (dir / "want").string() + "'").c_str()), 0);
}

}  // namespace
#endif
