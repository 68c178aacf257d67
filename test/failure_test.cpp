#include "failure.h"

#include "helpers.h"
#include "memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <string_view>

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

#ifdef _GLIBCXX_ASSERTIONS
// Where a distribution's flags check indexes, one out of range ends the run
// with libstdc++'s line and abort, from the program's own definition, which
// the tests, unlike the program, could otherwise take from libstdc++.so.
volatile std::size_t past = 3;

TEST(checked, indexoutofrange)
{
    EXPECT_EXIT((void)std::string_view("abc")[past], testing::KilledBySignal(SIGABRT),
                "^[^\n]*string_view:[0-9]+: [^\n]*operator\\[\\][^\n]*: Assertion '__pos < this->_M_len' failed\\.\n$");
    Dl_info own{}, used{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&fail), &own), 0);
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::__glibcxx_assert_fail), &used), 0);
    EXPECT_EQ(used.dli_fbase, own.dli_fbase) << "the check's failure is libstdc++'s, from " << used.dli_fname;
}
#endif

}  // namespace
