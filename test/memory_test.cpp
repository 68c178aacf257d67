#include "memory.h"

#include "helpers.h"
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

using rows::PrintTo;

constexpr std::size_t hugepage = std::size_t{2} << 20;

// Whether the page of p is mapped: mincore fails with ENOMEM on one that is
// not (msync does too, but not under qemu-user).
bool mapped(const void* p)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p) / page * page;
    unsigned char resident = 0;
    return ::mincore(reinterpret_cast<void*>(at), 1, &resident) == 0;
}

struct takecase {
    const char* what;
    std::vector<std::size_t> sizes;  // taken in turn from one arena
};

class arenablocks : public testing::TestWithParam<takecase> {};

// Each block is zeroed, aligned for any value, apart from every other, and
// all of it writable; the arena gives its mappings back when it goes.
TEST_P(arenablocks, zeroedapartandgivenback)
{
    std::vector<std::pair<char*, std::size_t>> got;
    {
        arena mem;
        for (const std::size_t n : GetParam().sizes) {
            auto* p = static_cast<char*>(mem.take(n));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0U) << n;
            EXPECT_TRUE(std::all_of(p, p + n, [](char c) { return c == 0; })) << n << " bytes not zeroed";
            for (const auto& [q, m] : got)
                EXPECT_TRUE(p + n <= q || q + m <= p) << n << " bytes overlap a block taken before";
            got.emplace_back(p, n);
        }
        for (const auto& [p, n] : got)
            std::memset(p, 'x', n);
        for (const auto& [p, n] : got)
            EXPECT_TRUE(n == 0 || (p[0] == 'x' && p[n - 1] == 'x'));
    }
    for (const auto& [p, n] : got)
        EXPECT_FALSE(mapped(p)) << "a block of " << n << " bytes kept after its arena went";
}

INSTANTIATE_TEST_SUITE_P(all, arenablocks,
                         testing::Values(takecase{"small ones in one mapping", {1, 0, 7, 100, 5000}},
                                         takecase{"a huge page and past it", {hugepage, 3 * hugepage + 1}},
                                         takecase{"small after large", {hugepage + 1, 64, 3}},
                                         takecase{"more than the first mapping holds", {hugepage - 200, 400}}),
                         rowname());

TEST(arena, discardleavesnohole)
{
    // A block discarded goes back to the system but stays in the arena's
    // mapping: a hole there could take another mapping, which the arena
    // would unmap with its own.
    constexpr std::size_t big = std::size_t{1} << 20;
    constexpr std::size_t other = 600 * 1024;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<void*> maps;
    {
        arena mem;
        auto* p = static_cast<char*>(mem.take(big));
        mem.take(16);
        std::memset(p, 'x', big);
        arena::discard(p, big);
        // the pages wholly within the block are no longer resident (room for
        // an entry each KiB: under an emulator, mincore may answer for the
        // host's pages, smaller than ours)
        std::vector<unsigned char> in(big / 1024);
        char* first = p + (page - reinterpret_cast<std::uintptr_t>(p) % page) % page;
        ASSERT_EQ(::mincore(first, big - page, in.data()), 0);
        EXPECT_TRUE(std::all_of(in.begin(), in.begin() + static_cast<long>((big - page) / page),
                                [](unsigned char c) { return (c & 1) == 0; }));
        for (int i = 0; i < 16; ++i) {
            void* m = ::mmap(nullptr, other, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(m, MAP_FAILED);
            maps.push_back(m);
        }
    }
    for (void* m : maps) {
        EXPECT_TRUE(mapped(m)) << "a mapping made after a discard went with the arena";
        ::munmap(m, other);
    }
}

#if ADDRESSSANITIZER
volatile char sink;

TEST(arena, readpastablockiscaught)
{
    // The sanitizer sees a read past a block of the arena, as past one from
    // malloc: the filter and the table live there.
    arena mem;
    auto* p = static_cast<volatile char*>(mem.take(10));
    mem.take(10);
    EXPECT_DEATH(sink = p[10], "use-after-poison");
}
#endif

TEST(arena, hugepagealigned)
{
    // A mapping starts on a huge page's boundary, so that the kernel can
    // give it huge pages from its first byte.
    arena mem;
    const auto p = reinterpret_cast<std::uintptr_t>(mem.take(1));
    EXPECT_LT(p % hugepage, std::size_t{256}) << "the first block lies far from its mapping's start";
}

TEST(bigarray, grows)
{
    // Values stay as they grow; those past the size are zero.
    arena mem;
    bigarray<std::uint32_t> a(mem);
    for (std::uint32_t i = 0; i < 100000; ++i)
        a.push_back(i);
    a.reserve(300000);
    a.resize(200000);
    bool kept = true;
    for (std::uint32_t i = 0; i < 100000; ++i)
        kept = kept && a[i] == i;
    EXPECT_TRUE(kept);
    EXPECT_TRUE(std::all_of(a.data() + 100000, a.data() + a.size(), [](std::uint32_t v) { return v == 0; }));
    bigarray<char> t(mem);
    for (int i = 0; i < 1000; ++i)
        append(t, "abc");
    EXPECT_EQ(std::string(t.data(), t.size()), [] {
        std::string r;
        for (int i = 0; i < 1000; ++i)
            r += "abc";
        return r;
    }());
}

TEST(bigarray, shrinksandgrows)
{
    // Resized down and up again within its room, an array shows what lies
    // there, as a read into data() leaves it; grown past its room, the
    // elements past its size are zero.
    arena mem;
    bigarray<char> a(mem);
    append(a, "abcdef");
    a.resize(2);
    a.resize(4);
    EXPECT_EQ(std::string(a.data(), a.size()), "abcd");
    a.resize(1);
    a.reserve(a.capacity() + 1);
    a.resize(4);
    EXPECT_EQ(std::string(a.data(), a.size()), std::string("a\0\0\0", 4));
}

TEST(bigarray, reservesbyhalf)
{
    // Many small reservations, as of a list read at a time, grow the array
    // by a share of what it holds, not by the little each adds: each would
    // copy it, and take a new mapping once it is large.
    arena mem;
    bigarray<char> a(mem);
    int moves = 0;
    for (std::size_t m = 1; m <= 1000000; m += 100) {
        const char* before = a.data();
        a.reserve(m);
        moves += a.data() != before;
    }
    EXPECT_LT(moves, 40);
}

TEST(bigarray, guess)
{
    // Room that is only a guess is taken where the system lends it, and
    // else the array stays as it was.
    arena mem;
    bigarray<std::uint64_t> a(mem);
    a.push_back(7);
    a.guess(1000);
    EXPECT_GE(a.capacity(), 1000U);
    EXPECT_EQ(a[0], 7U);
    // as much as pointer differences reach: more than a 64-bit system
    // lends, and maybe not more than a 32-bit one does
    const std::size_t room = a.capacity();
    const std::size_t most = PTRDIFF_MAX / sizeof(std::uint64_t);
    a.guess(most);
    EXPECT_TRUE(a.capacity() == room || a.capacity() == most) << a.capacity();
    EXPECT_TRUE(sizeof(void*) < 8 || a.capacity() == room) << a.capacity();
    // and more than they reach, which no system lends
    const std::size_t now = a.capacity();
    a.guess(SIZE_MAX / 4);
    EXPECT_EQ(a.capacity(), now);
    EXPECT_EQ(a.size(), 1U);
    EXPECT_EQ(a[0], 7U);
}

}  // namespace
