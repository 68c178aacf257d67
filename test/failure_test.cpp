#include "failure.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using rows::PrintTo;

struct reportcase {
    const char* what;
    std::function<void()> run;
    std::string message;
};

class reporttest : public testing::TestWithParam<reportcase> {};

TEST_P(reporttest, onemessage)
{
    const tempfile err;
    try {
        GetParam().run();
        ADD_FAILURE() << "nothing thrown";
    } catch (...) {
        report(err.f);
    }
    std::fflush(err.f);
    EXPECT_EQ(err.contents(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    all, reporttest,
    testing::Values(
        reportcase{"a failure", [] { throw failure("Cant find eth mapping file"); }, "Cant find eth mapping file\n"},
        reportcase{"a system error",
                   [] {
                       errno = ENOSPC;
                       syserror("Cant write output");
                   },
                   "Cant write output: No space left on device\n"},
        reportcase{"memory", [] { throw std::bad_alloc(); }, "Cant allocate memory\n"},
        reportcase{"a buffer too large", [] { std::vector<char>().reserve(std::vector<char>().max_size() + 1); },
                   "Cant allocate memory\n"},
        // what no code of the program means to throw
        reportcase{"another exception",
                   [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
                   "Cant annotate: Resource temporarily unavailable\n"},
        reportcase{"not an exception", [] { throw 1; }, "Cant annotate: unknown failure\n"}),
    rowname());

// What setaside() keeps is given back at the first failed allocation, so
// that operator new, which runs the handler and tries again, can make the
// exception that tells of it; the failure after that throws at once. The
// sanitizer's allocator does not count the heap as the C library's does, so
// this runs without it.
#if !defined(__SANITIZE_ADDRESS__)
// Runs the new handler, as a failed allocation would: the bytes it gives
// back, none when there is no handler.
std::size_t runhandler()
{
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr)
        return 0;
    const std::size_t before = heapinuse();
    handler();
    return before - heapinuse();
}

TEST(setaside, givenbackatthefirstfailure)
{
    ASSERT_TRUE(setaside());
    EXPECT_GE(runhandler(), 16384U) << "bytes given back";
    EXPECT_EQ(std::get_new_handler(), nullptr);
}
#endif

}  // namespace
