// The program run natively, in the plain build: its instructions counted by
// valgrind, and lists of 4 GiB. Under an emulator valgrind cannot run it
// and reading 4 GiB takes minutes, and a sanitized build runs under neither
// valgrind nor in the memory they take: a sanitized build has none of
// these, and no skip to report.
#include "helpers.h"
#include "program.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <unistd.h>

#if !SANITIZED
namespace {

using rows::PrintTo;

// Lines whose names are long and whose modules are many: loading them takes
// work linear in their bytes, whatever their shape. Counted in instructions
// by valgrind, so that no load on the machine changes the count: a list of
// such lines against a list of ordinary pairs as long.
struct shapecase {
    const char* what;
    std::string list;
};

class valgrind : public program {
protected:
    void SetUp() override
    {
        program::SetUp();
        SKIP_IF_MISSING(!have("valgrind"), "valgrind is not installed: the program runs under it");
        // It needs /proc, which a build sandbox may lack: tried once.
        static const result tried = probe("valgrind --tool=callgrind --callgrind-out-file=/dev/null true");
        SKIP_IF_MISSING(tried.status != 0, "valgrind cannot run here: " + tried.out.substr(0, tried.out.find('\n')));
    }
};

class counted : public valgrind, public testing::WithParamInterface<shapecase> {
protected:
    // The instructions of a run of the program with list as map-scsi.lst.
    long instructions(const std::string& list)
    {
        put("map-scsi.lst", list);
        const result r = run("valgrind --tool=callgrind --callgrind-out-file=/dev/null PROG <in >out 2>count");
        EXPECT_EQ(r.status, 0) << get("count");
        std::smatch m;
        const std::string count = get("count");
        if (!std::regex_search(count, m, std::regex("Collected : ([0-9]+)")))
            return -1;
        return std::stol(m[1]);
    }
};

const std::string longname(20000, 'n');

TEST_P(counted, linear)
{
    const std::string& list = GetParam().list;
    std::string ordinary;
    for (int i = 0; ordinary.size() < list.size(); ++i)
        ordinary += "card " + std::to_string(i) + " | mod" + std::to_string(i) + "\n";
    const long shaped = instructions(list);
    const long plain = instructions(ordinary);
    ASSERT_GT(shaped, 0);
    ASSERT_GT(plain, 0);
    EXPECT_LT(shaped, 3 * plain) << shaped << " instructions against " << plain << " for ordinary pairs";
}

INSTANTIATE_TEST_SUITE_P(
    all, counted,
    testing::Values(shapecase{"a long name with many modules", longname + " |" + repeat(" m", 20000)},
                    shapecase{"a long name with many empty modules", longname + " | " + repeat("\"\" ", 20000)},
                    shapecase{"long names with many modules each",
                              repeat(longname + "x |" + repeat(" m", 2000) + "\n" + longname + "y |" +
                                         repeat(" m", 2000) + "\n",
                                     3)},
                    shapecase{"one long name on many lines", repeat(longname + " | m\n", 20)}),
    rowname());

// valgrind places the program's mappings itself, on no huge page's
// boundary, as Linux before 6.7 and qemu-user do: the arena maps a huge
// page more and trims it to align. Lists 100 bytes short of 22 MiB fill
// their block, of 22 MiB with its head, to its last page.
TEST_F(valgrind, trimmedmapping)
{
    const std::string pair = "Other | far\n";
    const std::size_t bytes = (std::size_t{22} << 20) - 100 - get("map-eth.lst").size() - get("map-video.lst").size();
    const std::string why = filelimit(bytes);
    SKIP_IF_MISSING(!why.empty(), why);
    std::string list = "Card | sc\n";
    for (int i = 0; list.size() + 40 + pair.size() < bytes; ++i)
        list += "card " + std::to_string(i) + " | mod" + std::to_string(i) + "\n";
    list.resize(bytes - pair.size(), '\n');
    put("map-scsi.lst", list + pair);
    const result r = run("valgrind --tool=none -q PROG <in >out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, openingline + "\t{ 1, N_(\"Card\"), ( \"sc\" )},\n\t{ 1, N_(\"Card\"), ( \"et\" )},\n" +
                         "\t{ 1, N_(\"Card\"), ( \"vi\" )},\n\t{ 2, N_(\"Other\"), ( \"far\" )},\n};\n");
}

// Lists as large together as they may be (4 GiB; 1.5 GiB on a 32-bit
// system), as sparse files: the records at their far end are found too. A
// list that never ends, read from a device, is refused once it passes the
// limit.
class atlimit : public program {
protected:
    void SetUp() override
    {
        program::SetUp();
        const std::string why = filelimit(listlimit);
        SKIP_IF_MISSING(!why.empty(), why);
        const std::string little = memorylimit(listlimit);
        SKIP_IF_MISSING(!little.empty(), little);
    }
};

TEST_F(atlimit, accepted)
{
    const std::string far = "\nOther | far\n";
    const result r = run("printf 'Card | first\\n' >map-scsi.lst && truncate -s " + std::to_string(listlimit / 2) +
                         " map-scsi.lst && : >map-eth.lst && : >map-video.lst && truncate -s " +
                         std::to_string(listlimit / 2 - far.size()) +
                         " map-video.lst && printf '\\nOther | far\\n' >>map-video.lst && PROG <in >out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, openingline + "\t{ 1, N_(\"Card\"), ( \"first\" )},\n\t{ 2, N_(\"Other\"), ( \"far\" )},\n};\n");
}

TEST_F(atlimit, endlesslist)
{
    SKIP_IF_MISSING(!notime().empty(), notime());
    // Its room up to the limit is taken at once, as address space, which a
    // system that overcommits no memory may refuse.
    SKIP_IF_MISSING(get("/proc/sys/vm/overcommit_memory") == "2\n",
                    "the system overcommits no memory (vm.overcommit_memory is 2): the room for a list read from a "
                    "device may be refused, and the list copied as its room grows");
    const result r = run("ln -sf /dev/zero map-eth.lst && " + timed() + "PROG <in >out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cant allocate memory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_LT(std::stoll(get("mem")), static_cast<long long>(listlimit / 1024) + 65536)
        << "KiB at the peak: more than the limit read";
}

}  // namespace
#endif
