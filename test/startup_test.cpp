#include "startup.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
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
    return {t.begin(), t.end()};
}

// Writes s into a pipe's writing end from a thread of its own, and closes
// it. A reader that stopped early must not leave the writer waiting: once
// the reading end is closed, a write left fails (EPIPE, not SIGPIPE).
struct pipewriter {
    int fd[2] = {-1, -1};
    void (*pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer;
    explicit pipewriter(const std::string& s)
    {
        if (::pipe(fd) != 0)
            throw std::runtime_error("pipe failed");
        writer = std::thread([this, s] {
            for (std::size_t at = 0; at < s.size();) {
                const ssize_t n = ::write(fd[1], s.data() + at, s.size() - at);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fd[1]);
        });
    }
    ~pipewriter()
    {
        ::close(fd[0]);
        writer.join();
        std::signal(SIGPIPE, pipe);
    }
    // What is left in the pipe: read to its end.
    std::size_t drain() const
    {
        char buf[65536];
        std::size_t n = 0;
        for (ssize_t r; (r = ::read(fd[0], buf, sizeof buf)) > 0;)
            n += static_cast<std::size_t>(r);
        return n;
    }
    pipewriter(const pipewriter&) = delete;
    pipewriter& operator=(const pipewriter&) = delete;
};

TEST(readall, pipe)
{
    // A pipe has no size to go by, so the buffer must grow.
    const std::string want = bigtext();
    arena mem;
    text got(mem);
    {
        const pipewriter p(want);
        EXPECT_TRUE(readall(p.fd[0], got, unknown, 0, listlimit));
    }
    EXPECT_EQ(contents(got), want);
}

TEST(readall, file)
{
    for (const std::string& want : {bigtext(), std::string()}) {
        const tempfile f(want);
        arena mem;
        text got(mem);
        got.append("before", 6);
        EXPECT_TRUE(readall(f.fd(), got, want.size(), 0, listlimit));
        EXPECT_EQ(contents(got), "before" + want);
    }
}

TEST(readall, directoryisareaderror)
{
    const int fd = ::open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    arena mem;
    text got(mem);
    got.append("before", 6);
    EXPECT_FALSE(readall(fd, got, unknown, 0, listlimit));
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
    got.append(std::string(c.before, 'b').data(), c.before);
    std::unique_ptr<pipewriter> p;
    if (c.pipe)
        p = std::make_unique<pipewriter>(input);
    const int fd = c.pipe ? p->fd[0] : f.fd();
    const std::uintmax_t size = c.pipe ? unknown : c.bytes;
    if (c.accepted) {
        EXPECT_TRUE(readall(fd, got, size, c.later, most));
        EXPECT_EQ(contents(got), std::string(c.before, 'b') + input);
        return;
    }
    EXPECT_FAILS(readall(fd, got, size, c.later, most), "Cant allocate memory");
    // The descriptor is shared with the child that ran it.
    if (c.pipe)
        EXPECT_GE(p->drain() + most + 1, c.bytes + c.before + c.later) << "read more than a byte past the limit";
    else
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "read before it was refused";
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
                             // pipes
                             limitcase{"a pipe at the limit", true, 1000, 0, 0, true},
                             limitcase{"a pipe a byte past it", true, 1001, 0, 0, false},
                             limitcase{"a pipe far past it", true, 100000, 0, 0, false},
                             limitcase{"a pipe after text, past the limit", true, 100000, 400, 0, false},
                             limitcase{"a pipe and what comes later, at the limit", true, 600, 0, 400, true},
                             limitcase{"a pipe and what comes later, past it", true, 100000, 0, 400, false}),
                         rowname());

}  // namespace
