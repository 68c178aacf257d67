/*
 * Tests the filter that copies a driver table's source and adds, to each entry line after the
 * opening line, the modules that the mapping lists give for its quoted name. Each case builds a
 * table from three list texts, sends the input through a socket in reads of a chosen size, and
 * compares what the writer put into a temporary file with the expected text. The parameterised
 * cases cover pass-through, matching, lines left as they came, and the dropping of a comma before
 * a closing line; three more tests take very long lines, every short module and line-end length,
 * and many lines.
 */
#include "annotate.h"
#include "linereader.h"

#include "chunked.h"
#include "helpers.h"
#include "table.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using rows::PrintTo;

// The filter's output, its input given in reads of at most readsize bytes.
std::string run(const std::string& input, const std::string& scsi, const std::string& eth = "",
                const std::string& video = "", std::size_t readsize = 65536)
{
    // The three strings are the scsi, eth and video lists, in that order, which is the order in
    // which the cases expect a name's modules to come out.
    const table tb({scsi, eth, video});
    const chunked in(input, readsize);
    tempfile out;
    arena mem;
    linereader r(in.fd(), mem);
    // The writer gets a duplicate because its close closes the descriptor it holds, while the
    // temporary file's own descriptor must stay open to be read back.
    writer w(::dup(out.fd()), mem);
    annotate(r, w, tb.t);
    // close writes out what the buffer still holds, so it has to come before the file's contents
    // are read.
    w.close();
    return out.contents();
}

struct filtercase {
    const char* what;
    std::string scsi;
    std::string eth;
    std::string video;
    std::string in;
    std::string out;
};

class filter : public testing::TestWithParam<filtercase> {};

TEST_P(filter, output)
{
    // Without a count of a socket's unread bytes, the reads could not be held to the chosen size.
    SKIP_IF_MISSING(!chunked::missing().empty(), chunked::missing());
    const filtercase& c = GetParam();
    // Short reads put every line across reads.
    for (const std::size_t readsize : {1, 2, 7, 64, 65536})
        EXPECT_EQ(run(c.in, c.scsi, c.eth, c.video, readsize), c.out) << c.what << ", reads of " << readsize;
}

// An entry line for description d, and its copy annotated with module m.
std::string e(const std::string& d)
{
    // The entry's name sits between the first and last double quote, and the line's last closing
    // parenthesis is the one before "},".
    return "\t{ 0x9004, 0x8178, N_(\"" + d + "\")},\n";
}

// The annotation ", ( \"m\" )" goes right after the line's last closing parenthesis, and what
// followed it stays as it was; a name with two modules gives two such lines.
std::string a(const std::string& d, const std::string& m)
{
    return "\t{ 0x9004, 0x8178, N_(\"" + d + "\"), ( \"" + m + "\" )},\n";
}

// A name maps to the words after "|"; the second name has two modules, and both lists go in as the
// scsi list.
const std::string lists = "Adaptec AHA-2940 | aic7xxx\nIntel EtherExpress | e100 eepro100\n";
const std::string entry = e("Adaptec AHA-2940");
const std::string annotated = a("Adaptec AHA-2940", "aic7xxx");
// Zero bytes fall inside a line, on a line of their own and inside quotes, and the filter must
// pass each of them through.
const std::string nul("a\0b\n\0\n\"q\0\"\n", 12);

// In these rows an entry whose name matches nothing gets "UNKNOWN". A module in quotes, such as "v
// 1", stays whole, and backslashes are kept as they stand. A line with a single quote or no
// closing parenthesis passes unchanged. A comma that ends a line right before a line that is
// exactly "};" is dropped, but only after the opening line, and the region goes on past that
// closing line.
INSTANTIATE_TEST_SUITE_P(
    all, filter,
    testing::Values(
        // passing through
        filtercase{"empty input", lists, "", "", "", ""},
        filtercase{"one line: openingline", lists, "", "", openingline, openingline},
        filtercase{"one line: entry", lists, "", "", entry, entry},
        filtercase{"no openingline", lists, "", "", entry + "x,\n};\n" + entry, entry + "x,\n};\n" + entry},
        filtercase{"no openingline, zero bytes, no final newline", lists, "", "", nul + entry + nul + "x",
                   nul + entry + nul + "x"},
        filtercase{"openingline with a trailing blank", lists, "", "", openingwith(" \n") + entry + "};\n",
                   openingwith(" \n") + entry + "};\n"},
        filtercase{"other array name", lists, "", "", "struct pci_module_map eth_pci_ids[] = {\n" + entry + "};\n",
                   "struct pci_module_map eth_pci_ids[] = {\n" + entry + "};\n"},
        filtercase{"openingline in CRLF", lists, "", "", openingwith("\r\n") + entry + "};\n",
                   openingwith("\r\n") + entry + "};\n"},
        filtercase{"quotes before the openingline", lists, "", "", entry + openingline + "};\n",
                   entry + openingline + "};\n"},
        // entry lines
        filtercase{"one match", lists, "", "", openingline + entry + "};\n", openingline + annotated + "};\n"},
        filtercase{"matches in table order", "X | s1\n", "X | e1 e2\n", "X | \"v 1\"\n", openingline + e("X") + "};\n",
                   openingline + a("X", "s1") + a("X", "e1") + a("X", "e2") + a("X", "v 1") + "};\n"},
        filtercase{"no match", lists, "", "", openingline + e("Nobody") + "};\n",
                   openingline + a("Nobody", "UNKNOWN") + "};\n"},
        filtercase{"empty lists", "", "", "", openingline + entry + "};\n",
                   openingline + a("Adaptec AHA-2940", "UNKNOWN") + "};\n"},
        filtercase{"blanks inside the quotes", lists, "", "", openingline + e(" Adaptec AHA-2940") + "};\n",
                   openingline + a(" Adaptec AHA-2940", "UNKNOWN") + "};\n"},
        filtercase{"empty key", "| m\n", "", "", openingline + e("") + e("x") + "};\n",
                   openingline + a("", "m") + a("x", "UNKNOWN") + "};\n"},
        filtercase{"quotes inside the key", "a \"b\" c | m\n", "", "", openingline + e("a \"b\" c") + "};\n",
                   openingline + a("a \"b\" c", "m") + "};\n"},
        filtercase{"case matters", "adaptec aha-2940 | m\n", "", "", openingline + entry + "};\n",
                   openingline + a("Adaptec AHA-2940", "UNKNOWN") + "};\n"},
        filtercase{"last closing parenthesis", "Card (rev 2) | m\n", "", "",
                   openingline + "(a) \"Card (rev 2)\" (b) c\n};\n",
                   openingline + "(a) \"Card (rev 2)\" (b), ( \"m\" ) c\n};\n"},
        filtercase{"parenthesis inside the key", "Card (2 | m\n", "", "", openingline + "{ \"Card (2\" } x)\n};\n",
                   openingline + "{ \"Card (2\" } x), ( \"m\" )\n};\n"},
        filtercase{"empty module", "X | \"\"\n", "", "", openingline + e("X") + "};\n",
                   openingline + a("X", "") + "};\n"},
        filtercase{"a name without modules", "K |\n", "", "", openingline + e("K") + "};\n",
                   openingline + a("K", "UNKNOWN") + "};\n"},
        filtercase{"modules as they stand", "X | a\\b \"c\\\"\n", "", "", openingline + e("X") + "};\n",
                   openingline + a("X", "a\\b") + a("X", "c\\") + "};\n"},
        filtercase{"zero bytes in the region", std::string("C\0d | m\0d\n", 10), "", "",
                   openingline + e(std::string("C\0d", 3)) + std::string("\0,\n", 3) + "};\n",
                   openingline + a(std::string("C\0d", 3), std::string("m\0d", 3)) + std::string("\0\n", 2) + "};\n"},
        filtercase{"CRLF entry line", lists, "", "", openingline + "N_(\"Adaptec AHA-2940\")},\r\n};\n",
                   openingline + "N_(\"Adaptec AHA-2940\"), ( \"aic7xxx\" )},\r\n};\n"},
        // lines the filter cannot annotate go out as they came
        filtercase{"one double quote", lists, "", "", openingline + "{ 1, N_(\"Adaptec)},\nx\n",
                   openingline + "{ 1, N_(\"Adaptec)},\nx\n"},
        filtercase{"no closing parenthesis", lists, "", "", openingline + "{ \"Adaptec AHA-2940\" },\nx\n",
                   openingline + "{ \"Adaptec AHA-2940\" },\nx\n"},
        filtercase{"last line an entry", lists, "", "", openingline + entry, openingline + entry},
        filtercase{"last line an entry without newline", lists, "", "", openingline + entry + entry.substr(0, 30),
                   openingline + annotated + entry.substr(0, 30)},
        // the comma rule
        filtercase{"comma before the closing line", lists, "", "", openingline + "\t{ 0, },\n};\n",
                   openingline + "\t{ 0, }\n};\n"},
        filtercase{"entry keeps its comma", "X | a b\n", "", "", openingline + e("X") + "};\n",
                   openingline + a("X", "a") + a("X", "b") + "};\n"},
        filtercase{"comma not last", lists, "", "", openingline + "a, b\n};\n", openingline + "a, b\n};\n"},
        filtercase{"comma then blank", lists, "", "", openingline + "a, \n};\n", openingline + "a, \n};\n"},
        filtercase{"closing line with a blank", lists, "", "", openingline + "a,\n };\n", openingline + "a,\n };\n"},
        filtercase{"closing line last, no newline", lists, "", "", openingline + "a,\n};", openingline + "a,\n};"},
        filtercase{"comma only", lists, "", "", openingline + ",\n};\n", openingline + "\n};\n"},
        filtercase{"no rule before the openingline", lists, "", "", "a,\n};\n" + openingline, "a,\n};\n" + openingline},
        filtercase{"closing line unchanged, region goes on", lists, "", "",
                   openingline + "a,\n};\n};\n" + entry + "struct x[] = {\n" + entry + "b,\n};\n",
                   openingline + "a\n};\n};\n" + annotated + "struct x[] = {\n" + annotated + "b\n};\n"},
        filtercase{"openingline twice", lists, "", "", openingline + entry + openingline + entry + "};\n",
                   openingline + annotated + openingline + annotated + "};\n"}),
    rowname());

TEST(annotate, longlines)
{
    SKIP_IF_MISSING(!chunked::missing().empty(), chunked::missing());
    // Lines far longer than a read go through whole, annotated once.
    const std::string name(300000, 'N');
    const std::string filler(200000, ',');
    // The filler after the last closing parenthesis must come out behind the annotation,
    // unchanged.
    const std::string line = "{ N_(\"" + name + "\")}" + filler + "\n";
    const std::string plain(500000, 'x');
    // The unannotated lines before and after, the last without a newline, check that long lines
    // outside entries go through whole.
    const std::string out = run(openingline + plain + "\n" + line + plain, name + " | mod\n");
    EXPECT_EQ(out, openingline + plain + "\n" + "{ N_(\"" + name + "\"), ( \"mod\" )}" + filler + "\n" + plain);
}

TEST(annotate, shortpieces)
{
    SKIP_IF_MISSING(!chunked::missing().empty(), chunked::missing());
    // Modules and line ends of every short length, each byte distinct, so
    // that a piece copied one byte off or cut short shows.
    const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string list;
    std::string in = openingline;
    std::string want = openingline;
    // Module lengths run from 0 to 20, so each short length a copy can take shows up at least
    // once.
    for (std::size_t m = 0; m <= 20; ++m) {
        const std::string name = "Card " + std::to_string(m);
        const std::string module = bytes.substr(0, m);
        list += name + " | \"" + module + "\"\n";
        for (std::size_t end = 0; end <= 20; ++end) {
            // The line's end is the last end bytes of the alphabet; for example, m = 3 and end = 2
            // expect "{ N_(\"Card 3\"), ( \"012\" )yz\n".
            const std::string rest = bytes.substr(bytes.size() - end) + "\n";
            in += "{ N_(\"" + name + "\")" + rest;
            want += "{ N_(\"" + name + "\"), ( \"" + module + "\" )" + rest;
        }
    }
    EXPECT_EQ(run(in + "};\n", list), want + "};\n");
}

TEST(annotate, manylines)
{
    SKIP_IF_MISSING(!chunked::missing().empty(), chunked::missing());
    std::string in = openingline;
    std::string want = openingline;
    // Names cycle through card0 to card9. card0 to card2 come from the scsi list, card3 from eth
    // and card4 from video, so for example i = 13 gives m3 and i = 17 gives UNKNOWN.
    for (int i = 0; i < 50000; ++i) {
        const std::string n = std::to_string(i % 10);
        in += "{ " + std::to_string(i) + ", N_(\"card" + n + "\")},\n";
        want += "{ " + std::to_string(i) + ", N_(\"card" + n + "\"), ( \"" + (i % 10 < 5 ? "m" + n : "UNKNOWN") +
                "\" )},\n";
    }
    in += "\t{ 0, }\n};\n";
    want += "\t{ 0, }\n};\n";
    // These lists have no blanks around "|", and the names still match.
    EXPECT_EQ(run(in, "card0|m0\ncard1|m1\ncard2|m2\n", "card3|m3\n", "card4|m4\n"), want);
}

}  // namespace
