#include "memory.h"

#include "failure.h"
#include "sanitizer.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#if ADDRESSSANITIZER
#include <sanitizer/asan_interface.h>
#endif

// A mapping starts with this, rounded up so that what follows it is aligned
// as take promises.
struct arena::mapping {
    mapping* before;
    std::size_t size;
};

namespace {

// The huge page of x86-64, and of arm64 with 4 KiB pages.
constexpr std::size_t hugepage = std::size_t{2} << 20;

constexpr std::size_t head = (sizeof(void*) + sizeof(std::size_t) + alignof(std::max_align_t) - 1) /
                             alignof(std::max_align_t) * alignof(std::max_align_t);

// Under AddressSanitizer the arena's room not taken, the gaps between its
// blocks and the blocks discarded are poisoned, so that a read past a block
// is caught as it is past memory from malloc.
#if ADDRESSSANITIZER
constexpr std::size_t redzone = 64;
void poison(void* p, std::size_t n)
{
    ASAN_POISON_MEMORY_REGION(p, n);
}
void unpoison(void* p, std::size_t n)
{
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
#else
constexpr std::size_t redzone = 0;
void poison(void* /*p*/, std::size_t /*n*/) {}
void unpoison(void* /*p*/, std::size_t /*n*/) {}
#endif

void* map(std::size_t size)
{
    return ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

bool aligned(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % hugepage == 0;
}

// A mapping of size bytes, a multiple of 2 MiB, that starts on a 2 MiB
// boundary where the system lends the room: else made again 2 MiB larger and
// trimmed, or, under a cap that refuses that, as the system places it.
// MAP_FAILED where the system lends no room at all.
char* mapaligned(std::size_t size)
{
    void* p = map(size);
    if (p == MAP_FAILED || aligned(p))
        return static_cast<char*>(p);
    ::munmap(p, size);
    void* larger = map(size + hugepage);
    if (larger == MAP_FAILED)
        return static_cast<char*>(map(size));
    char* start = static_cast<char*>(larger);
    const std::size_t skip = (hugepage - reinterpret_cast<std::uintptr_t>(start) % hugepage) % hugepage;
    if (skip > 0)
        ::munmap(start, skip);
    ::munmap(start + skip + size, hugepage - skip);  // never empty: skip is below a huge page
    return start + skip;
}

}  // namespace

arena::~arena()
{
    while (last != nullptr) {
        mapping* m = last;
        last = m->before;
        const std::size_t size = m->size;
        unpoison(m, size);
        ::munmap(m, size);
    }
}

void* arena::get(std::size_t n, bool needed)
{
    constexpr std::size_t align = alignof(std::max_align_t);
    const auto none = [needed]() -> void* {
        if (needed)
            fail(message::nomemory);
        return nullptr;
    };
    // No block is larger than pointer differences reach; below that, sizes
    // rounded up to whole huge pages cannot wrap.
    if (n > PTRDIFF_MAX)
        return none();
    // (a block of nothing has an address of its own too)
    const std::size_t room = (std::max(n, std::size_t{1}) + redzone + align - 1) / align * align;
    if (room > static_cast<std::size_t>(end - at)) {
        // The room left in the last mapping is given up: a new one is at
        // least a huge page, so little is lost.
        const std::size_t size = (head + room + hugepage - 1) / hugepage * hugepage;
        char* m = mapaligned(size);
        if (m == MAP_FAILED)
            return none();
        ::madvise(m, size, MADV_HUGEPAGE);  // only advice: it may fail harmlessly
        last = new (m) mapping{last, size};
        at = m + head;
        end = m + size;
        poison(at, size - head);
    }
    void* r = at;
    at += room;
    unpoison(r, n);
    return r;
}

void arena::discard(void* p, std::size_t n)
{
    poison(p, n);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    char* block = static_cast<char*>(p);
    char* from = block + (page - reinterpret_cast<std::uintptr_t>(block) % page) % page;
    char* to = block + n - reinterpret_cast<std::uintptr_t>(block + n) % page;
    // The pages go back to the system, but stay in the arena's mapping:
    // unmapped, they would leave a hole where the system could map something
    // else, for the arena to unmap with the rest.
    if (to > from)
        ::madvise(from, static_cast<std::size_t>(to - from), MADV_DONTNEED);
}
