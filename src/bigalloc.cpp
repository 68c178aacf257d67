#include "bigalloc.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t hugepage = std::size_t{2} << 20;

}  // namespace

void* bigblock(std::size_t n, std::size_t size)
{
    // No object may be larger than pointer differences reach; below that, a
    // size rounded up to whole huge pages cannot wrap.
    if (n > PTRDIFF_MAX / size)
        throw std::bad_alloc();
    const std::size_t bytes = n * size;
    if (bytes < hugepage)
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + hugepage - 1) / hugepage * hugepage;
    void* p = ::operator new (rounded, std::align_val_t{hugepage});
    ::madvise(p, rounded, MADV_HUGEPAGE);  // only advice: it may fail harmlessly
    return p;
}

void freeblock(void* p, std::size_t n, std::size_t size)
{
    if (n * size < hugepage)
        ::operator delete(p);
    else
        ::operator delete (p, std::align_val_t{hugepage});
}
