/*
 * Draws the hash seed from getrandom without blocking, and from the monotonic clock's nanoseconds
 * when fewer than eight bytes come.
 */
#include "hash.h"

#include <ctime>
#include <sys/random.h>

std::uint64_t randomseed()
{
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        random = static_cast<std::uint64_t>(t.tv_sec) * 1000000000 + static_cast<std::uint64_t>(t.tv_nsec);
    }
    return random;
}
