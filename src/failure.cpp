#include "failure.h"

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
