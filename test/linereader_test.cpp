#include "linereader.h"

#include "chunked.h"
#include "helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using rows::PrintTo;

struct readcase {
    const char* what;
    std::string in;
    std::vector<std::string> lines;
};

class input : public testing::TestWithParam<readcase> {};

// The sizes of the reads an input comes in: every size up to one larger
// than a short input, so that each line end falls at every place in a read;
// a long one in pieces of a page, and whole.
std::vector<std::size_t> readsizes(std::size_t n)
{
    std::vector<std::size_t> r;
    for (std::size_t k = 1; k <= n + 1 && n < 1000; ++k)
        r.push_back(k);
    if (n >= 1000)
        r.insert(r.end(), {4096, n + 1});
    return r;
}

TEST_P(input, lines)
{
    SKIP_IF_MISSING(!chunked::missing().empty(), chunked::missing());
    const readcase& c = GetParam();
    for (const std::size_t k : readsizes(c.in.size())) {
        const chunked f(c.in, k);
        arena mem;
        linereader r(f.fd(), mem);
        // Before the first line both are empty (sizes compared, so that a
        // view past the buffer is not printed).
        EXPECT_EQ(r.cur().size(), 0U) << "reads of " << k;
        EXPECT_EQ(r.next().size(), 0U) << "reads of " << k;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            ASSERT_TRUE(r.advance()) << "line " << i << ", reads of " << k;
            EXPECT_EQ(r.cur(), i == 0 ? "" : c.lines[i - 1]) << "line " << i << ", reads of " << k;
            EXPECT_EQ(r.next(), c.lines[i]) << "line " << i << ", reads of " << k;
        }
        // At the end, and at every call after it, cur is empty and next the
        // last line.
        for (int again = 0; again < 2; ++again) {
            EXPECT_FALSE(r.advance()) << "reads of " << k;
            EXPECT_EQ(r.cur(), "") << "reads of " << k;
            EXPECT_EQ(r.next(), c.lines.empty() ? "" : c.lines.back()) << "reads of " << k;
        }
    }
}

const std::string longline = std::string(300, 'x') + "\n";
// Two of them fill more than the buffer: 64 KiB.
const std::string halfbuffer = std::string(40 * 1024, 'h') + "\n";
const std::string wholebuffer = std::string(100 * 1024, 'w') + "\n";

INSTANTIATE_TEST_SUITE_P(
    all, input,
    testing::Values(readcase{"empty", "", {}}, readcase{"one line", "abc\n", {"abc\n"}},
                    readcase{"no final newline", "ab\ncd", {"ab\n", "cd"}}, readcase{"a newline alone", "\n", {"\n"}},
                    readcase{"empty lines", "\n\n\nx\n\n", {"\n", "\n", "\n", "x\n", "\n"}},
                    readcase{"zero bytes",
                             std::string("a\0b\n\0\n\0", 7),
                             {std::string("a\0b\n", 4), std::string("\0\n", 2), std::string("\0", 1)}},
                    readcase{"carriage returns stay", "a\r\nb\r", {"a\r\n", "b\r"}},
                    readcase{"long lines", "ab\n" + longline + longline + "c", {"ab\n", longline, longline, "c"}},
                    // the buffer grows
                    readcase{"two lines that do not fit the buffer together",
                             "ab\n" + halfbuffer + halfbuffer + "c",
                             {"ab\n", halfbuffer, halfbuffer, "c"}},
                    readcase{"lines longer than the buffer",
                             "ab\n" + wholebuffer + wholebuffer + "c",
                             {"ab\n", wholebuffer, wholebuffer, "c"}}),
    rowname());

TEST(linereader, manylines)
{
    // More lines than fit the buffer, so that what is left of one read moves
    // to the front for the next.
    std::string in;
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i)
        in +=
            lines.emplace_back("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 13), '.') + "\n");
    const tempfile f(in);
    arena mem;
    linereader r(f.fd(), mem);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(r.advance());
        ASSERT_EQ(r.next(), lines[i]);
        ASSERT_EQ(r.cur(), i == 0 ? "" : lines[i - 1]);
    }
    EXPECT_FALSE(r.advance());
}

TEST(linereader, readerror)
{
    const int dir = ::open(".", O_RDONLY);
    ASSERT_GE(dir, 0);
    arena mem;
    linereader r(dir, mem);
    EXPECT_FAILS(r.advance(), "Cant read input: Is a directory");
    ::close(dir);
}

}  // namespace
