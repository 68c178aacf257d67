#include "failure.h"

#include "helpers.h"
#include "memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using rows::PrintTo;

// Where a failed allocation's result goes, so that the compiler cannot leave
// the allocation out as unused.
void* volatile sink = nullptr;
// A size that no allocation can have, on 32-bit targets too: past PTRDIFF_MAX.
volatile std::size_t huge = SIZE_MAX / 2 + 1;

struct failcase {
    const char* what;
    std::function<void()> run;
    std::string message;
};

class failure : public testing::TestWithParam<failcase> {};

TEST_P(failure, onemessage)
{
    EXPECT_FAILS(GetParam().run(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    all, failure,
    testing::Values(failcase{"a message alone", [] { fail(message::noeth); }, "Cant find eth mapping file"},
                    failcase{"a message and its reason", [] { fail(message::cantread, message::sameinput); },
                             "Cant read input: input file is output file"},
                    failcase{"a system error", [] { syserror(message::cantwrite, ENOSPC); },
                             "Cant write output: No space left on device"},
                    failcase{"errno",
                             [] {
                                 errno = EBADF;
                                 syserror(message::cantwrite);
                             },
                             "Cant write output: Bad file descriptor"},
                    // memory
                    failcase{"blocks the system refuses",
                             [] {
                                 arena mem;
                                 sink = mem.take(PTRDIFF_MAX);
                                 sink = mem.take(PTRDIFF_MAX);
                             },
                             "Cant allocate memory"},
                    // more bytes than pointer differences reach: refused, not
                    // wrapped to a small block
                    failcase{"a block past the address space",
                             [] {
                                 arena mem;
                                 sink = mem.take(SIZE_MAX - 100);
                             },
                             "Cant allocate memory"},
                    failcase{"an array whose bytes a size cannot count",
                             [] {
                                 arena mem;
                                 bigarray<std::uint64_t> a(mem);
                                 a.resize(huge / 4);
                             },
                             "Cant allocate memory"}),
    rowname());

}  // namespace
