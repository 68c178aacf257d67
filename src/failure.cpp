#include "failure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

void fail(const char* what, const char* reason)
{
    const auto piece = [](const char* s) { return iovec{const_cast<char*>(s), std::strlen(s)}; };
    iovec v[4];
    int n = 0;
    v[n++] = piece(what);
    if (reason != nullptr) {
        v[n++] = piece(": ");
        v[n++] = piece(reason);
    }
    v[n++] = piece("\n");
    // One call, so that the message comes whole; if it fails, there is no one
    // left to tell.
    if (::writev(STDERR_FILENO, v, n) < 0) {
    }
    std::exit(1);
}

void syserror(const char* what, int error)
{
    fail(what, std::strerror(error));
}

#if defined(_GLIBCXX_ASSERTIONS) && defined(__GLIBCXX__)
// Under a distribution's -D_GLIBCXX_ASSERTIONS, libstdc++'s headers check
// string_view's indexes and call this on a failed check. It lives in
// libstdc++.so, which the program would then need; defined here, it ends
// the run as that one does, with the same line and abort, through the C
// library alone.
void std::__glibcxx_assert_fail(const char* file, int line, const char* function, const char* condition) noexcept
{
    const auto piece = [](const char* s) { return iovec{const_cast<char*>(s), std::strlen(s)}; };
    char at[16];
    std::snprintf(at, sizeof at, ":%d: ", line);
    iovec v[] = {piece(file),      piece(at),           piece(function), piece(": Assertion '"),
                 piece(condition), piece("' failed.\n")};
    if (::writev(STDERR_FILENO, v, 6) < 0) {
    }
    std::abort();
}
#endif
