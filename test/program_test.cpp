// Runs the built program in a temporary directory, for what only the whole
// program shows: the lists it finds, its messages and its exit status.
#include "helpers.h"
#include "program.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using rows::PrintTo;

TEST_F(program, annotates)
{
    const result r = run("PROG some arguments -x <in >out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, openingline + "\t{ 1, N_(\"Card\"), ( \"sc\" )},\n\t{ 1, N_(\"Card\"), ( \"et\" )},\n" +
                         "\t{ 1, N_(\"Card\"), ( \"vi\" )},\n\t{ 2, N_(\"Other\"), ( \"UNKNOWN\" )},\n};\n");
}

TEST_F(program, emptylists)
{
    put("map-scsi.lst", "");
    put("map-eth.lst", "");
    put("map-video.lst", "");
    const result r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              openingline + "\t{ 1, N_(\"Card\"), ( \"UNKNOWN\" )},\n\t{ 2, N_(\"Other\"), ( \"UNKNOWN\" )},\n};\n");
}

TEST_F(program, listfromapipe)
{
    // A pipe has no size to go by: the list is read to its end, over many
    // reads, and its last line counts as much as its first.
    std::string list = "Card | first\n";
    for (int i = 0; i < 20000; ++i)
        list += "card " + std::to_string(i) + " | m" + std::to_string(i) + "\n";
    put("list", list + "Card | last\n");
    const result r = pipedlist("cat list");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, openingline + "\t{ 1, N_(\"Card\"), ( \"sc\" )},\n\t{ 1, N_(\"Card\"), ( \"first\" )},\n" +
                         "\t{ 1, N_(\"Card\"), ( \"last\" )},\n\t{ 1, N_(\"Card\"), ( \"vi\" )},\n" +
                         "\t{ 2, N_(\"Other\"), ( \"UNKNOWN\" )},\n};\n");
}

// A list missing or unreadable: the run stops before it reads standard
// input, and the shell's cat shows what the program left of it.
class startup : public scenes {};

TEST_P(startup, stopsbeforereading)
{
    EXPECT_EQ(play(GetParam().shell + "; { PROG; s=$?; cat; exit $s; } <in >out").out, table);
}

INSTANTIATE_TEST_SUITE_P(
    all, startup,
    testing::Values(
        scene{"none", "rm map-scsi.lst map-eth.lst map-video.lst", 1, "Cant find scsi mapping file\n"},
        scene{"no scsi", "rm map-scsi.lst", 1, "Cant find scsi mapping file\n"},
        scene{"no eth", "rm map-eth.lst", 1, "Cant find eth mapping file\n"},
        scene{"no eth and no video", "rm map-eth.lst map-video.lst", 1, "Cant find eth mapping file\n"},
        scene{"no video", "rm map-video.lst", 1, "Cant find video mapping file\n"},
        // a list that opens but cannot be read counts as missing
        scene{"scsi unreadable", "rm map-scsi.lst && mkdir map-scsi.lst", 1, "Cant find scsi mapping file\n"},
        scene{"eth unreadable", "rm map-eth.lst && mkdir map-eth.lst", 1, "Cant find eth mapping file\n"},
        scene{"video unreadable", "rm map-video.lst && mkdir map-video.lst", 1, "Cant find video mapping file\n"},
        // every list is opened before any is read
        scene{"scsi unreadable and no video", "rm map-scsi.lst map-video.lst && mkdir map-scsi.lst", 1,
              "Cant find video mapping file\n"}),
    rowname());

// An input whose output is of several megabytes, so that a reader that
// stops early leaves the program writing. The rows that read it give its
// size.
const std::string big = openingline + std::string(6 << 20, 'x') + "\n";

class faults : public scenes {
protected:
    void SetUp() override
    {
        scenes::SetUp();
        // A preloaded library, such as faketime's under a reproducibility
        // check, may open a file of its own on a standard descriptor the
        // shell closed, before the program starts: the rows that close one
        // are tried once on cat and echo.
        if (GetParam().shell.find("&-") != std::string::npos) {
            static const result tried = probe("if cat <&- >/dev/null || /bin/echo x >&-; then exit 1; fi");
            SKIP_IF_MISSING(tried.status != 0, "a standard descriptor that the shell closes is open again in the "
                                               "program it starts (LD_PRELOAD=" +
                                                   preloaded() + "): `cat <&-` or `echo x >&-` succeeds");
        }
    }
};

TEST_P(faults, fail)
{
    // the rows that read it are skipped where it cannot be written
    if (filelimit(big.size()).empty())
        put("big", big);
    play();
}

INSTANTIATE_TEST_SUITE_P(
    all, faults,
    testing::Values(
        // reading
        scene{"input a directory", "PROG <. >out", 1, "Cant read input: EISDIR\n"},
        scene{"input closed", ": >out; PROG <&- >out", 1, "Cant read input: EBADF\n"},
        // writing
        scene{"output full", ": >out; PROG <in >/dev/full", 1, "Cant write output: ENOSPC\n"},
        scene{"output full, big input", ": >out; PROG <big >/dev/full", 1, "Cant write output: ENOSPC\n", big.size()},
        scene{"output closed", ": >out; PROG <in >&-", 1, "Cant write output: EBADF\n"},
        // nothing to write, so nothing lost
        scene{"output closed, empty input", ": >out; PROG </dev/null >&-", 0, ""},
        scene{"output closed, an empty file as input", ": >out; : >empty; PROG <empty >&-", 0, ""},
        scene{"reader gone, SIGPIPE ignored",
              ": >out; trap '' PIPE; { PROG <big; echo $? >st; } | head -c 1 >/dev/null; exit $(cat st)", 1,
              "Cant write output: EPIPE\n", big.size()},
        scene{"reader gone after a byte", ": >out; { PROG <big; echo $? >st; } | head -c 1 >/dev/null; exit $(cat st)",
              128 + 13, "", big.size()},
        scene{"reader gone after a line", ": >out; { PROG <big; echo $? >st; } | head -n 1 >/dev/null; exit $(cat st)",
              128 + 13, "", big.size()},
        // past the file-size limit, as past the reader's going away (a limit
        // of 1 MiB, which coverage counters written at exit stay under)
        // (the shell's own word on the signal goes to /dev/null, the
        // program's to standard error)
        scene{"output past the file-size limit",
              "{ ulimit -f 2048; (exec PROG <big >out 2>progerr); s=$?; cat progerr >&3; exit $s; } 3>&2 2>/dev/null",
              128 + 25, "", big.size()},
        scene{"output past the file-size limit, SIGXFSZ ignored", "trap '' XFSZ; ulimit -f 2048; PROG <big >out", 1,
              "Cant write output: EFBIG\n", big.size()}),
    rowname());

// Lists of more than they may hold together (4 GiB; 1.5 GiB on a 32-bit
// system), as sparse files: refused by their sizes before any is read.
struct limitcase {
    const char* what;
    std::uintmax_t sizes[3];
};

class limit : public program, public testing::WithParamInterface<limitcase> {};

TEST_P(limit, refused)
{
    const limitcase& c = GetParam();
    const char* names[] = {"map-scsi.lst", "map-eth.lst", "map-video.lst"};
    std::string make;
    for (int i = 0; i < 3; ++i) {
        const std::string why = filelimit(c.sizes[i]);
        SKIP_IF_MISSING(!why.empty(), why);
        make += std::string("truncate -s ") + std::to_string(c.sizes[i]) + " " + names[i] + " && ";
    }
    // A run that read the lists would take gigabytes at its peak.
    const bool measured = !SANITIZED && notime().empty();
    const result r = run(make + (measured ? timed() : "") + "PROG <in >out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cant allocate memory\n");
    EXPECT_EQ(r.out, "");
    if (measured) {
        EXPECT_LT(std::stol(get("mem")), 65536) << "KiB at the peak";
    }
}

INSTANTIATE_TEST_SUITE_P(all, limit,
                         testing::Values(limitcase{"one list a byte past the limit", {0, listlimit + 1, 0}},
                                         limitcase{"three lists a byte past it",
                                                   {listlimit / 2, listlimit / 4, listlimit / 4 + 1}},
                                         limitcase{"a list of 15 TiB", {0, std::uintmax_t{15} << 40, 0}}),
                         rowname());

// Lists of a gigabyte, one or three, annotated in memory about their size,
// read into room taken for them all at once: on 32-bit targets too, as on
// 64-bit ones. (A gigabyte in one block is about the most that the 2 GiB
// of a 32-bit MIPS program's address space holds.)
struct largecase {
    const char* what;
    int lists;
    std::uintmax_t each;
};

class largelists : public program, public testing::WithParamInterface<largecase> {};

TEST_P(largelists, annotated)
{
    const largecase& c = GetParam();
    const std::string why = filelimit(c.each);
    SKIP_IF_MISSING(!why.empty(), why);
    const std::string little = memorylimit(c.lists * c.each);
    SKIP_IF_MISSING(!little.empty(), little);
    const char* names[] = {"map-scsi.lst", "map-eth.lst", "map-video.lst"};
    std::string make;
    std::string want = openingline;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        make += std::string(": >") + names[i] + " && ";
        // a name at either end of a list of zero bytes, without a bar
        if (i < c.lists)
            make += "printf 'Card | c" + n + "\\n' >" + names[i] + " && truncate -s " + std::to_string(c.each - 10) +
                    " " + names[i] + " && printf '\\nOther | o" + n + "\\n' >>" + names[i] + " && ";
    }
    for (const char* name : {"\t{ 1, N_(\"Card\"), ( \"c", "\t{ 2, N_(\"Other\"), ( \"o"})
        for (int i = 0; i < c.lists; ++i)
            want += name + std::to_string(i) + "\" )},\n";
    want += "};\n";
    const bool measured = !SANITIZED && notime().empty();
    const result r = run(make + (measured ? timed() : "") + "PROG <in >out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, want);
    if (measured) {
        EXPECT_LT(std::stod(get("mem")), 1.1 * static_cast<double>(c.lists * c.each) / 1024) << "KiB at the peak";
    }
    // The output is checked; without GNU time the memory is not.
    SKIP_IF_MISSING(!SANITIZED && !measured, notime());
}

INSTANTIATE_TEST_SUITE_P(all, largelists,
                         testing::Values(largecase{"one list of 1 GB", 1, 1000000000},
                                         largecase{"three lists of 333 MB", 3, 333000000}),
                         rowname());

// Standard input and output the same file. The file size is capped and
// the run timed out, so that a program that reads its own output cannot
// fill the disk.
class samefile : public scenes {
protected:
    static constexpr const char* cap = "ulimit -f 100000";

    // Setting the cap is raising the hard limit where that is lower, which
    // takes a privilege: it is tried once.
    void SetUp() override
    {
        scenes::SetUp();
        static const result tried = probe(cap);
        SKIP_IF_MISSING(tried.status != 0, std::string("the file-size limit cannot be set: `") + cap +
                                               "` in sh gave status " + std::to_string(tried.status) + ": " +
                                               tried.out);
    }

    // A table whose output is well past one buffer, so that it would be
    // read back.
    std::string bigtable() const
    {
        std::string t = openingline;
        for (int i = 0; i < 20000; ++i)
            t += "\t{ " + std::to_string(i) + ", N_(\"Card\")},\n";
        return t + "};\n";
    }
};

TEST_P(samefile, neverreadsitsoutput)
{
    const std::string t = bigtable();
    put("f", t);
    play(std::string(cap) + "; timeout 20 " + GetParam().shell);
    EXPECT_TRUE(get("f") == t) << get("f").size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    all, samefile,
    testing::Values(scene{"appended", "PROG <f >>f", 1, "Cant read input: input file is output file\n"},
                    scene{"read and written", "PROG <f 1<>f", 1, "Cant read input: input file is output file\n"},
                    // what another program left unread still counts
                    scene{"read in part, then appended", "sh -c 'head -c 1000 >/dev/null; exec PROG' <f >>f", 1,
                          "Cant read input: input file is output file\n"},
                    scene{"read to its end, then appended", "sh -c 'cat >/dev/null; exec PROG' <f >>f", 0, ""},
                    scene{"output opened read-only", "PROG <f 1<f", 1, "Cant read input: input file is output file\n"}),
    rowname());

TEST_F(samefile, emptiedbytheshell)
{
    // The shell empties the file before the program starts: no input, and
    // no output.
    put("f", bigtable());
    const result r = run(std::string(cap) + "; timeout 20 PROG <f >f");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(get("f"), "");
}

struct listcase {
    const char* what;
    std::string scsi;
    std::string key;
    std::string module;
};

class lists : public program, public testing::WithParamInterface<listcase> {};

TEST_P(lists, annotate)
{
    const listcase& c = GetParam();
    put("map-scsi.lst", c.scsi);
    put("map-eth.lst", "");
    put("map-video.lst", "");
    put("in", openingline + "{ N_(\"" + c.key + "\") },\n};\n");
    const result r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, openingline + "{ N_(\"" + c.key + "\"), ( \"" + c.module + "\" ) },\n};\n") << c.what;
}

const std::string longname(1 << 20, 'N');

INSTANTIATE_TEST_SUITE_P(
    all, lists,
    testing::Values(listcase{"no final newline", "Card | sc", "Card", "sc"},
                    listcase{"CRLF", "x | y\r\nCard | sc\r\n", "Card", "sc"},
                    listcase{"zero byte in the name", std::string("C\0rd | sc\n", 10), std::string("C\0rd", 4), "sc"},
                    listcase{"zero byte in the module", std::string("Card | s\0c\n", 11), "Card",
                             std::string("s\0c", 3)},
                    listcase{"a line of 1 MiB", "x | y\n" + longname + " | sc\nz | w\n", longname, "sc"}),
    rowname());

// A list changed by another program while this one waits for its input:
// the lists were read whole at start-up, so the output is that of the lists
// as they were then.
class changedlist : public scenes {};

TEST_P(changedlist, changesnothing)
{
    static const bool proc = std::filesystem::exists("/proc/self");
    SKIP_IF_MISSING(!proc, "/proc is not mounted: the test waits for the program to read its input by "
                           "/proc/PID/wchan");
    const result before = run();
    ASSERT_EQ(before.status, 0);
    // The program starts on a named pipe; once it waits in a read of the
    // pipe, the lists are changed, and then the table comes.
    const result r = play(std::string("mkfifo pipe && { PROG <pipe >out & pid=$!; exec 3>pipe; ") +
                          "for i in $(seq 1000); do grep -q pipe /proc/$pid/wchan && break; sleep 0.01; done; " +
                          GetParam().shell + "; cat in >&3; exec 3>&-; wait $pid; }");
    EXPECT_EQ(r.out, before.out);
}

INSTANTIATE_TEST_SUITE_P(all, changedlist,
                         testing::Values(scene{"rewritten", "printf 'Card | new\\nOther | new\\n' >map-scsi.lst", 0,
                                               ""},
                                         scene{"replaced", "printf 'Other | new\\n' >new && mv new map-eth.lst", 0, ""},
                                         scene{"grown", "printf 'Other | more\\n' >>map-video.lst", 0, ""},
                                         scene{"cut short", "truncate -s 4 map-video.lst", 0, ""},
                                         scene{"emptied", ": >map-scsi.lst", 0, ""},
                                         scene{"removed", "rm map-scsi.lst map-eth.lst map-video.lst", 0, ""}),
                         rowname());

// Lines of 64 MiB go through whole, in memory bounded by the line.
struct hugecase {
    const char* what;
    bool opened;         // the input starts with the opening line
    const char* before;  // shell text around the long line, as printf formats
    const char* after;
    const char* annotated;
};

class hugeline : public program, public testing::WithParamInterface<hugecase> {};

TEST_P(hugeline, passes)
{
    const hugecase& c = GetParam();
    // in and want: the line of 64 MiB, and a few bytes around it
    const std::string why = filelimit((std::uintmax_t{64} << 20) + 1024);
    SKIP_IF_MISSING(!why.empty(), why);
    put("head", c.opened ? openingline : "");
    const std::string make = std::string("head -c 67108864 /dev/zero | tr '\\0' x >line; ") + "{ cat head; printf '" +
                             c.before + "'; cat line; printf '" + c.after + "'; } >in; { cat head; printf '" +
                             c.before + "'; cat line; printf '" + c.annotated + "'; } >want; ";
    // GNU time measures the peak, which a sanitized build does not keep to.
    const bool gnutime = notime().empty();
    const bool measured = !SANITIZED && gnutime;
    const result r = run(make + (measured ? timed() : "") + "PROG <in >out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::system(("cmp -s '" + (dir / "out").string() + "' '" + (dir / "want").string() + "'").c_str()), 0);
    if (measured) {
        EXPECT_LT(std::stol(get("mem")), 3 * 65536) << "KiB at the peak";
    }
    // The bytes are checked; without GNU time the memory is not.
    SKIP_IF_MISSING(!SANITIZED && !gnutime, notime());
}

INSTANTIATE_TEST_SUITE_P(
    all, hugeline,
    testing::Values(hugecase{"no newline", false, "", "", ""},
                    hugecase{"an entry line", true, "{ N_(\"", "\") },\\n};\\n", "\"), ( \"UNKNOWN\" ) },\\n};\\n"},
                    hugecase{"a plain line before the closing line", true, "", ",\\n};\\n", "\\n};\\n"}),
    rowname());

}  // namespace
