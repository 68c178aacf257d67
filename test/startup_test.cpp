#include "startup.h"

#include "helpers.h"
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using rows::PrintTo;

std::string bigtext()
{
    std::string s;
    for (int i = 0; i < 30000; ++i)
        s += "card " + std::to_string(i) + " | mod" + std::to_string(i) + "\n";
    return s + "last | tail";
}

std::string contents(const text& t)
{
    return {t.data(), t.size()};
}

TEST(readall, pipe)
{
    // A pipe has no size to go by.
    const std::string want = bigtext();
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // A reader that stopped early must not leave the writer waiting: once
    // the reading end is closed, a write left fails (EPIPE, not SIGPIPE).
    const auto pipe = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        EXPECT_EQ(::write(p[1], want.data(), want.size()), static_cast<ssize_t>(want.size()));
        ::close(p[1]);
    });
    arena mem;
    text got(mem);
    EXPECT_TRUE(readall(p[0], got, unknownsize, 0, listlimit));
    ::close(p[0]);
    writer.join();
    std::signal(SIGPIPE, pipe);
    EXPECT_EQ(contents(got), want);
}

TEST(readall, file)
{
    for (const std::string& want : {bigtext(), std::string()}) {
        const tempfile f(want);
        arena mem;
        text got(mem);
        append(got, "before");
        EXPECT_TRUE(readall(f.fd(), got, want.size(), 0, listlimit));
        EXPECT_EQ(contents(got), "before" + want);
    }
}

// A file that grew past the size it showed is read on into room up to the
// limit, as a pipe is: never copied as its room grows, it takes at its peak
// little more memory than one read as its size shows. (An emulator keeps a
// record for each page of that room, and AddressSanitizer poisons it all:
// there the peak is theirs.)
#if !EMULATED && !ADDRESSSANITIZER
TEST(readall, grownfile)
{
    constexpr std::size_t bytes = std::size_t{32} << 20;
    const std::string why = filelimit(bytes);
    SKIP_IF_MISSING(!why.empty(), why);
    const tempfile f;
    const std::string line = "card model 1234 (rev 01) | mod123\n";
    for (std::size_t n = 0; n < bytes; n += line.size())
        std::fwrite(line.data(), 1, line.size(), f.f);
    std::fflush(f.f);
    const auto size = static_cast<std::size_t>(::lseek(f.fd(), 0, SEEK_END));
    // The peak memory, in KiB, of a child that reads the file as if it
    // showed this size; status 2 if what it read is not the file.
    const auto peak = [&](std::size_t shows) {
        ::lseek(f.fd(), 0, SEEK_SET);
        const pid_t child = ::fork();
        if (child == 0) {
            arena mem;
            text got(mem);
            const bool read = readall(f.fd(), got, shows, 0, listlimit) && got.size() == size &&
                              std::string_view(got.data() + size - line.size(), line.size()) == line;
            std::_Exit(read ? 0 : 2);
        }
        int status = -1;
        rusage use{};
        EXPECT_EQ(::wait4(child, &status, 0, &use), child);
        EXPECT_EQ(status, 0);
        return use.ru_maxrss;
    };
    const long whole = peak(size);
    const long grown = peak(size / 32);
    EXPECT_LT(grown - whole, static_cast<long>(size / 1024 / 4))
        << grown << " KiB at the peak, against " << whole << " KiB for the file that showed its size";
}
#endif

TEST(readall, directoryisareaderror)
{
    const int fd = ::open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    arena mem;
    text got(mem);
    append(got, "before");
    EXPECT_FALSE(readall(fd, got, unknownsize, 0, listlimit));
    EXPECT_EQ(contents(got), "before");
    ::close(fd);
}

// The limit, at its boundary: a file whose size shows that it passes it is
// refused before a byte of it is read; from a pipe, no more than a byte past
// it is read. What lists after it are known to hold counts too.
struct limitcase {
    const char* what;
    bool pipe;
    std::size_t bytes;   // of the input
    std::size_t before;  // in out already
    std::uintmax_t later;
    bool accepted;
    // the size a file shows, where it has grown since: it is read on as a
    // pipe is
    std::size_t shows = SIZE_MAX;
};

class limit : public testing::TestWithParam<limitcase> {};

TEST_P(limit, boundary)
{
    constexpr std::uintmax_t most = 1000;
    const limitcase& c = GetParam();
    const std::string input(c.bytes, 'x');
    const tempfile f(input);
    arena mem;
    text got(mem);
    append(got, std::string(c.before, 'b'));
    // The pipe holds the whole input at once, with its writing end closed:
    // no thread writes it while a child of the test reads it.
    int p[2] = {-1, -1};
    if (c.pipe) {
        ASSERT_EQ(::pipe(p), 0);
        ASSERT_EQ(::write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(p[1]);
    }
    const int fd = c.pipe ? p[0] : f.fd();
    const std::uintmax_t size = c.pipe ? unknownsize : std::min(c.bytes, c.shows);
    if (c.accepted) {
        EXPECT_TRUE(readall(fd, got, size, c.later, most));
        EXPECT_EQ(contents(got), std::string(c.before, 'b') + input);
    } else {
        EXPECT_FAILS(readall(fd, got, size, c.later, most), "Cant allocate memory");
        // The descriptor is shared with the child that ran it.
        if (c.pipe || c.shows < c.bytes) {
            char buf[65536];
            std::size_t left = 0;
            for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;)
                left += static_cast<std::size_t>(r);
            EXPECT_GE(left + most + 1, c.bytes + c.before + c.later) << "read more than a byte past the limit";
        } else {
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "read before it was refused";
        }
    }
    if (c.pipe)
        ::close(p[0]);
}

INSTANTIATE_TEST_SUITE_P(all, limit,
                         testing::Values(
                             // files
                             limitcase{"a file at the limit", false, 1000, 0, 0, true},
                             limitcase{"a file a byte past it", false, 1001, 0, 0, false},
                             limitcase{"a file after text, at the limit", false, 600, 400, 0, true},
                             limitcase{"a file after text, a byte past it", false, 601, 400, 0, false},
                             limitcase{"a file and what comes later, at the limit", false, 600, 0, 400, true},
                             limitcase{"a file and what comes later, a byte past it", false, 600, 0, 401, false},
                             limitcase{"an empty file with later ones past the limit", false, 0, 0, 1001, false},
                             // files that grew past the size they show
                             limitcase{"a grown file at the limit", false, 1000, 0, 0, true, 10},
                             limitcase{"a grown file a byte past it", false, 1001, 0, 0, false, 10},
                             limitcase{"a grown file far past it", false, 60000, 0, 0, false, 10},
                             limitcase{"a grown file and what comes later, past it", false, 60000, 0, 400, false, 500},
                             // pipes
                             limitcase{"a pipe at the limit", true, 1000, 0, 0, true},
                             limitcase{"a pipe a byte past it", true, 1001, 0, 0, false},
                             limitcase{"a pipe far past it", true, 60000, 0, 0, false},
                             limitcase{"a pipe after text, past the limit", true, 60000, 400, 0, false},
                             limitcase{"a pipe and what comes later, at the limit", true, 600, 0, 400, true},
                             limitcase{"a pipe and what comes later, past it", true, 60000, 0, 400, false}),
                         rowname());

}  // namespace
