#include "memory.h"

#include "failure.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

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

void* bigblock(std::size_t n, std::size_t size)
{
    // No object may be larger than pointer differences reach; below that, a
    // size rounded up to whole huge pages cannot wrap.
    if (size > 0 && n > PTRDIFF_MAX / size)
        fail(message::nomemory);
    const std::size_t bytes = n * size;
    if (bytes < hugepage)
        return allocate(bytes);
    const std::size_t rounded = (bytes + hugepage - 1) / hugepage * hugepage;
    void* p = nullptr;
    if (::posix_memalign(&p, hugepage, rounded) != 0)
        fail(message::nomemory);
    ::madvise(p, rounded, MADV_HUGEPAGE);  // only advice: it may fail harmlessly
    return p;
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
