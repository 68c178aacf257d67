#include "writer.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using rows::PrintTo;

// Where a writer's output goes.
enum class target {
    file,
    full,    // /dev/full: every write fails
    closed,  // no descriptor at all
    gone,    // a pipe whose reader leaves after 6 MiB
};

struct writecase {
    const char* what;
    std::size_t first;  // bytes of pieces(first) before the pieces
    std::vector<std::string> pieces;
    target to;
    const char* err;  // empty when the output is written and closed
};

// n bytes in pieces of every length from 0 to 999, each byte telling where
// it stands, so that a piece lost, doubled or moved shows.
std::vector<std::string> pieces(std::size_t n)
{
    std::vector<std::string> r;
    std::size_t at = 0;
    for (std::size_t len = 0; at < n; len = (len + 1) % 1000) {
        std::string& p = r.emplace_back();
        for (std::size_t i = 0; i < len && at < n; ++i, ++at)
            p += static_cast<char>('a' + at % 23 + at / 997 % 3);
    }
    return r;
}

// Twenty times a newline alone in the buffer, then a line of 600 KiB that
// does not fit it.
std::vector<std::string> bytethenpiece()
{
    std::vector<std::string> r;
    for (char c = 'a'; c < 'a' + 20; ++c) {
        r.emplace_back("\n");
        r.emplace_back(600 * 1024, c);
    }
    return r;
}

TEST(copyto, everylength)
{
    // Pieces of every length past the words' steps and past the longest
    // copied without a call, from the end of an allocation of their own and
    // to every offset within a word, between bytes that must stay as they
    // were.
    for (std::size_t n = 0; n <= 160; ++n)
        for (std::size_t off = 0; off < 16; ++off) {
            std::unique_ptr<char[]> from(new char[off + n]);
            std::string want(n, '\0');
            for (std::size_t i = 0; i < n; ++i)
                from[off + i] = want[i] = static_cast<char>(1 + i * 7 % 251);
            // up to 128 bytes as words, whatever the C library; and as the
            // program copies
            for (const bool words : {true, false}) {
                std::string to(n + 32, '\xee');
                char* end = words ? copyto<128>(to.data() + off, {from.get() + off, n})
                                  : copyto(to.data() + off, {from.get() + off, n});
                ASSERT_EQ(end, to.data() + off + n) << "length " << n;
                ASSERT_EQ(to.substr(off, n), want)
                    << "length " << n << ", offset " << off << (words ? ", as words" : "");
                ASSERT_EQ(to.substr(0, off) + to.substr(off + n), std::string(32, '\xee'))
                    << "length " << n << ", offset " << off << (words ? ", as words" : "");
            }
        }
}

class output : public testing::TestWithParam<writecase> {};

// Reads a pipe up to limit bytes, then closes it.
void readthenleave(int fd, std::size_t limit)
{
    char buf[65536];
    for (std::size_t got = 0; got < limit;) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - got));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

TEST_P(output, writes)
{
    const writecase& c = GetParam();
    std::vector<std::string> all = pieces(c.first);
    all.insert(all.end(), c.pieces.begin(), c.pieces.end());
    std::string want;
    for (const std::string& p : all)
        want += p;
    if (c.to == target::file) {
        const std::string why = filelimit(want.size());
        SKIP_IF_MISSING(!why.empty(), why);
    }
    // A reader that has gone is a failed write, not the end of the program.
    const auto pipe = std::signal(SIGPIPE, SIG_IGN);
    const tempfile f;
    int fd = -1;
    if (c.to == target::file)
        fd = ::dup(f.fd());
    else if (c.to == target::full)
        fd = ::open("/dev/full", O_WRONLY);
    ASSERT_TRUE(c.to != target::file || fd >= 0);
    const auto write = [&] {
        // (the pipe is made where the writer runs, so that no other
        // process holds its reading end)
        std::thread reader;
        if (c.to == target::gone) {
            int p[2];
            ASSERT_EQ(::pipe(p), 0);
            reader = std::thread(readthenleave, p[0], std::size_t{6} << 20);
            fd = p[1];
        }
        arena mem;
        writer w(fd, mem);
        for (const std::string& p : all)
            w.put(p);
        w.close();
        if (reader.joinable())
            reader.join();
    };
    if (*c.err == '\0') {
        write();
        EXPECT_TRUE(f.contents() == want);
    } else {
        EXPECT_FAILS(write(), c.err);
        if (fd >= 0)
            ::close(fd);  // the writer closed only the child's copy
    }
    std::signal(SIGPIPE, pipe);
}

INSTANTIATE_TEST_SUITE_P(
    all, output,
    testing::Values(
        writecase{"nothing", 0, {}, target::file, ""},
        writecase{"short pieces", 0, {"a", "bc", "", "def", "\n"}, target::file, ""},
        writecase{"a piece larger than the buffer", 0, {"ab", std::string(100000, 'x'), "cd"}, target::file, ""},
        // the buffer grows to its largest
        writecase{"long output", std::size_t{12} << 20, {}, target::file, ""},
        writecase{"pieces larger than the full buffer",
                  std::size_t{8} << 20,
                  {std::string(std::size_t{1} << 20, 'x'), std::string(std::size_t{1} << 20, 'y'), "z"},
                  target::file,
                  ""},
        // a byte in the buffer, then a piece larger than it: the byte is
        // written before the piece is written past it
        writecase{"a byte, then a piece larger than the buffer", std::size_t{8} << 20, bytethenpiece(), target::file,
                  ""},
        // failures
        writecase{"a failed write", 0, {"x"}, target::full, "Cant write output: No space left on device"},
        writecase{"a failed long write",
                  std::size_t{1} << 20,
                  {},
                  target::full,
                  "Cant write output: No space left on device"},
        writecase{"a reader that leaves", std::size_t{16} << 20, {}, target::gone, "Cant write output: Broken pipe"},
        writecase{"no descriptor", 0, {"x"}, target::closed, "Cant write output: Bad file descriptor"},
        // with nothing to write, there is nothing to lose
        writecase{"nothing to no descriptor", 0, {}, target::closed, ""}),
    rowname());

// A datagram socket refuses a write larger than its buffer and takes the
// smaller ones, which a reader drains: the first write refused ends the
// run, though the writes after it would be taken. So the sizes of the
// writes show how the buffer grows.
struct datagramcase {
    const char* what;
    int sndbuf;  // the system doubles it
    std::size_t bytes;
    const char* err;  // empty when every write is taken
};

class datagram : public testing::TestWithParam<datagramcase> {};

TEST_P(datagram, writesizes)
{
    const datagramcase& c = GetParam();
    // (the socket and its reader are made where the writer runs, so that the
    // reader's thread is still there when the run ends)
    const auto write = [&] {
        int sv[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, sv), 0);
        ASSERT_EQ(::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &c.sndbuf, sizeof c.sndbuf), 0);
        std::thread reader([&] {
            std::vector<char> buf(std::size_t{1} << 20);
            while (::recv(sv[1], buf.data(), buf.size(), 0) > 0) {
            }
        });
        arena mem;
        writer w(sv[0], mem);
        for (const std::string& p : pieces(c.bytes))
            w.put(p);
        w.close();
        ::shutdown(sv[1], SHUT_RD);
        reader.join();
    };
    if (*c.err == '\0')
        write();
    else
        EXPECT_FAILS(write(), c.err);
}

INSTANTIATE_TEST_SUITE_P(all, datagram,
                         testing::Values(datagramcase{"every buffer refused", 16384, 300000,
                                                      "Cant write output: Message too long"},
                                         // the buffer grows only once the output is sixteen times its size
                                         datagramcase{"output too short to grow the buffer", 100000, 900000, ""},
                                         // writes of 65,536 bytes taken, of 131,072 refused: the grown buffer
                                         // is refused where over 100,000 bytes follow its growth, which comes
                                         // after 1,109,685 bytes here (at fifteen times, 1,044,451; at
                                         // seventeen, 1,175,121)
                                         datagramcase{"output that grows the buffer late", 50000, 1175000, ""},
                                         datagramcase{"output that grows the buffer in time", 50000, 1240000,
                                                      "Cant write output: Message too long"},
                                         // only the buffers of 512 KiB, once grown, are refused
                                         datagramcase{"a grown buffer refused", 200000, std::size_t{16} << 20,
                                                      "Cant write output: Message too long"}),
                         rowname());

}  // namespace
