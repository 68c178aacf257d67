#include "memory.h"

#include "failure.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ARENAPOISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENAPOISON 1
#endif
#endif
#if ARENAPOISON
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t hugepage = std::size_t{2} << 20;

}  // namespace

void* allocate(std::size_t n)
{
    void* p = std::malloc(n > 0 ? n : 1);  // each allocation its own address, even of nothing
    if (p == nullptr)
        fail(message::nomemory);
    return p;
}

// A mapping starts with this, rounded up so that what follows it is aligned
// as take promises.
struct arena::mapping {
    mapping* before;
    std::size_t size;
};

namespace {

constexpr std::size_t head = (sizeof(void*) + sizeof(std::size_t) + alignof(std::max_align_t) - 1) /
                             alignof(std::max_align_t) * alignof(std::max_align_t);

// Under AddressSanitizer the arena's room not taken, the gaps between its
// blocks and the blocks given back are poisoned, so that a read past a block
// is caught as it is past memory from malloc.
#if ARENAPOISON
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

void* arena::take(std::size_t n)
{
    constexpr std::size_t align = alignof(std::max_align_t);
    // Below half the address space, sizes rounded up to whole huge pages,
    // with one more to align them, cannot wrap.
    if (n > PTRDIFF_MAX / 2)
        fail(message::nomemory);
    // (a block of nothing has an address of its own too)
    const std::size_t room = (std::max(n, std::size_t{1}) + redzone + align - 1) / align * align;
    if (room > static_cast<std::size_t>(end - at)) {
        // The room left in the last mapping is given up: a new one is at
        // least a huge page, so little is lost.
        const std::size_t size = (head + room + hugepage - 1) / hugepage * hugepage;
        // Mapped a huge page larger, and trimmed to a huge page's boundary.
        void* p = ::mmap(nullptr, size + hugepage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            fail(message::nomemory);
        char* start = static_cast<char*>(p);
        char* aligned = start + (hugepage - reinterpret_cast<std::uintptr_t>(start) % hugepage) % hugepage;
        if (aligned > start)
            ::munmap(start, static_cast<std::size_t>(aligned - start));
        ::munmap(aligned + size, static_cast<std::size_t>(hugepage - (aligned - start)));  // never empty
        ::madvise(aligned, size, MADV_HUGEPAGE);  // only advice: it may fail harmlessly
        last = new (aligned) mapping{last, size};
        ++made;
        at = aligned + head;
        end = aligned + size;
        poison(at, size - head);
    }
    void* r = at;
    at += room;
    unpoison(r, n);
    return r;
}

void arena::giveback(void* p, std::size_t n)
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

// operator new and delete, each form over the C library's allocator: the
// program's own, since the C++ runtime's would be linked and would throw
// where memory runs out, and the forms it does not use as well, so that
// other code in the same process (a test's, a fuzzer's) never frees with
// one allocator what it took from another.
void* operator new(std::size_t n)
{
    return allocate(n);
}

void* operator new[](std::size_t n)
{
    return allocate(n);
}

void* operator new(std::size_t n, const std::nothrow_t& /*unused*/) noexcept
{
    return std::malloc(n > 0 ? n : 1);
}

void* operator new[](std::size_t n, const std::nothrow_t& /*unused*/) noexcept
{
    return std::malloc(n > 0 ? n : 1);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t /*n*/) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t /*n*/) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t& /*unused*/) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t& /*unused*/) noexcept
{
    std::free(p);
}
