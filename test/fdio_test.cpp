#include "fdio.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using rows::PrintTo;
namespace fs = std::filesystem;

// Standard input and output as the shell gives them: in opened on the file
// "in", out by the flags on the file named.
struct samecase {
    const char* what;
    const char* input;  // what "in" holds
    const char* out;    // the file out opens: "in", "link" (a hard link to it) or "other"
    int flags;
    bool skip;  // in has been read to its end
    bool same;
};

class descriptors : public testing::TestWithParam<samecase> {};

TEST_P(descriptors, inputisoutput)
{
    const samecase& c = GetParam();
    const tempdir folder;
    const fs::path& dir = folder.path;
    std::FILE* f = std::fopen((dir / "in").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(c.input, f);
    std::fclose(f);
    fs::create_hard_link(dir / "in", dir / "link");
    std::fclose(std::fopen((dir / "other").c_str(), "w"));

    const int in = ::open((dir / "in").c_str(), O_RDONLY);
    if (c.skip)
        ::lseek(in, 0, SEEK_END);
    const int out = ::open((dir / c.out).c_str(), O_WRONLY | c.flags);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    EXPECT_EQ(inputisoutput(in, out), c.same);
    ::close(in);
    ::close(out);
}

INSTANTIATE_TEST_SUITE_P(all, descriptors,
                         testing::Values(
                             // <in >>in, <in 1<>in: the output would overwrite the input or be read back
                             samecase{"appended to", "a\nb\n", "in", O_APPEND, false, true},
                             samecase{"written from the start", "a\nb\n", "in", 0, false, true},
                             samecase{"appended to through a link", "a\nb\n", "link", O_APPEND, false, true},
                             // <in >in: the shell has emptied it, and there is nothing to read
                             samecase{"emptied", "a\nb\n", "in", O_TRUNC, false, false},
                             samecase{"empty and appended to", "", "in", O_APPEND, false, false},
                             samecase{"read to its end", "a\nb\n", "in", O_APPEND, true, false},
                             samecase{"another file", "a\nb\n", "other", O_APPEND, false, false}),
                         rowname());

TEST(inputisoutput, pipes)
{
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    EXPECT_FALSE(inputisoutput(p[0], p[1]));
    ::close(p[0]);
    ::close(p[1]);
}

}  // namespace
