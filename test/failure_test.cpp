#include "failure.h"

#include "helpers.h"
#include "memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

// A sanitizer's allocator ends the run at a request larger than any memory,
// where the C library's returns nothing; here it returns nothing too, but
// says so first.
#if ADDRESSSANITIZER
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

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
#if ADDRESSSANITIZER
    if (GetParam().message == message::nomemory) {
        EXPECT_EXIT(GetParam().run(), testing::ExitedWithCode(1),
                    testing::ContainsRegex("(^|\n)Cant allocate memory\n$"));
        return;
    }
#endif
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
                    failcase{"operator new", [] { sink = ::operator new(huge); }, "Cant allocate memory"},
                    failcase{"operator new[]", [] { sink = new char[huge]; }, "Cant allocate memory"},
                    failcase{"allocate", [] { sink = allocate(huge); }, "Cant allocate memory"},
                    failcase{"an arena's block",
                             [] {
                                 arena mem;
                                 sink = mem.take(huge / 2);
                             },
                             "Cant allocate memory"},
                    // more bytes than a size can count: refused, not wrapped to a small block
                    failcase{"an arena's block past the address space",
                             [] {
                                 arena mem;
                                 sink = mem.take(SIZE_MAX - 100);
                             },
                             "Cant allocate memory"},
                    failcase{"an array grown past memory",
                             [] {
                                 bigarray<std::uint64_t> a;
                                 a.resize(huge / 4);
                             },
                             "Cant allocate memory"}),
    rowname());

// The nothrow forms, which the program does not use but a test's or a
// fuzzer's code may, give nothing where there is no memory, as they promise,
// instead of ending the run.
TEST(memory, nothrownew)
{
    sink = ::operator new(huge, std::nothrow);
    EXPECT_EQ(sink, nullptr);
    sink = ::operator new[](huge, std::nothrow);
    EXPECT_EQ(sink, nullptr);
    sink = ::operator new(16, std::nothrow);
    EXPECT_NE(sink, nullptr);
    ::operator delete(sink, std::nothrow);
}

}  // namespace
