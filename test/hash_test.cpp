#include "hash.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

// The C library's getrandom, in place of which this one is linked: as the
// system's when told nothing, else what a test tells it to give.
namespace fake {
enum class answer { system, value, half, error } give = answer::system;
int calls = 0;
}  // namespace fake

extern "C" ssize_t getrandom(void* buf, std::size_t n, unsigned int flags)
{
    if (fake::give == fake::answer::system)
        return ::syscall(SYS_getrandom, buf, n, flags);
    ++fake::calls;
    std::memset(buf, 0x5a, n);
    switch (fake::give) {
    case fake::answer::value:
        return static_cast<ssize_t>(n);
    case fake::answer::half:
        return static_cast<ssize_t>(n / 2);
    default:
        errno = ENOSYS;
        return -1;
    }
}

namespace {

using rows::PrintTo;

TEST(hasher, everybytecounts)
{
    // A byte the hash skipped would put keys that differ only there into
    // one slot: lookups would stay right, but slow.
    const hasher hash(randomseed());
    for (std::size_t n = 1; n <= 100; ++n) {
        std::string key(n, ' ');
        for (std::size_t i = 0; i < n; ++i)
            key[i] = static_cast<char>('a' + i % 26);
        const std::uint64_t h = hash(key);
        for (std::size_t i = 0; i < n; ++i) {
            std::string other = key;
            other[i] = '#';
            EXPECT_NE(hash(other), h) << "length " << n << ", byte " << i;
            // and every bit of it, the highest too
            for (int bit = 0; bit < 8; ++bit) {
                other[i] = static_cast<char>(key[i] ^ (1 << bit));
                EXPECT_NE(hash(other), h) << "length " << n << ", byte " << i << ", bit " << bit;
            }
        }
    }
}

TEST(hasher, secretperseed)
{
    // Names that share a slot in one run need not in the next: each run
    // hashes with a secret of its own, for every length of key; one seed
    // makes one secret.
    const hasher a(1);
    const hasher b(2);
    const hasher c(1);
    for (const std::size_t n : {0, 1, 3, 4, 8, 16, 17, 32, 33, 100}) {
        const std::string key(n, 'k');
        EXPECT_NE(a(key), b(key)) << "length " << n;
        EXPECT_EQ(a(key), c(key)) << "length " << n;
    }
}

// Where the system's random source gives no whole number, the clock gives
// one, which differs from one run to the next.
struct sourcecase {
    const char* what;
    fake::answer give;
    bool fromclock;
};

class randomsource : public testing::TestWithParam<sourcecase> {};

TEST_P(randomsource, drawn)
{
    fake::give = GetParam().give;
    fake::calls = 0;
    const std::uint64_t a = randomseed();
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
    const std::uint64_t b = randomseed();
    fake::give = fake::answer::system;
    ASSERT_EQ(fake::calls, 2) << "the program's getrandom is not the test's";
    if (GetParam().fromclock) {
        EXPECT_NE(a, b);
    } else {
        EXPECT_EQ(a, 0x5a5a5a5a5a5a5a5a);
        EXPECT_EQ(b, a);
    }
}

INSTANTIATE_TEST_SUITE_P(all, randomsource,
                         testing::Values(sourcecase{"a whole number", fake::answer::value, false},
                                         sourcecase{"half a number", fake::answer::half, true},
                                         sourcecase{"no random source", fake::answer::error, true}),
                         rowname());

}  // namespace
