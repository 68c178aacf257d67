#include "memory.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

using rows::PrintTo;

// What std::free gives back is what bigblock took, for blocks below the
// huge page, at it and past it: a block not given back, the lists' texts
// and the table's arrays as they grow, would keep memory to the end of the
// run. The sanitizer's allocator does not count the heap as the C
// library's does, and reports a leak itself, so this runs without it.
#if !defined(__SANITIZE_ADDRESS__)
struct blockcase {
    const char* what;
    std::size_t n;
    std::size_t size;
};

class block : public testing::TestWithParam<blockcase> {};

TEST_P(block, givenback)
{
    const blockcase& c = GetParam();
    // (measured first and checked after, so that nothing the checks
    // allocate counts)
    const std::size_t before = heapinuse();
    void* p = bigblock(c.n, c.size);
    std::memset(p, 'x', c.n * c.size);  // the whole block is there to write
    const std::size_t taken = heapinuse() - before;
    std::free(p);
    const std::size_t after = heapinuse();
    EXPECT_GE(taken, c.n * c.size) << "bytes taken";
    // The C library may keep a few bytes of its own from around the block,
    // in caches that count as in use (an aligned block split off a larger
    // one leaves pieces); a block not given back keeps all of its bytes.
    EXPECT_LT(after, before + c.n * c.size) << "bytes kept after the block was freed: " << after - before;
}

constexpr std::size_t hugepage = std::size_t{2} << 20;

// (blocks of a few KiB at the least: the C library keeps smaller ones, freed,
// in caches that count as in use)
INSTANTIATE_TEST_SUITE_P(all, block,
                         testing::Values(blockcase{"a few KiB", 5000, 1}, blockcase{"records", 200, 32},
                                         blockcase{"a byte below the huge page", hugepage - 1, 1},
                                         blockcase{"the huge page", hugepage / 8, 8},
                                         blockcase{"past the huge page", 3 * hugepage / 8 + 1, 8}),
                         rowname());
#endif

}  // namespace
