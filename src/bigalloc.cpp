#include "bigalloc.h"

#include <cstdlib>
#include <sys/mman.h>

namespace {

constexpr std::size_t hugepage = std::size_t{2} << 20;

}  // namespace

void* bigblock(std::size_t n, std::size_t size)
{
    if (n > static_cast<std::size_t>(-1) / size / 2)
        throw std::bad_alloc();
    std::size_t bytes = n * size;
    const bool huge = bytes >= hugepage;
    if (huge)
        bytes = (bytes + hugepage - 1) / hugepage * hugepage;
    // As operator new does: the new handler may free memory to try again.
    for (;;) {
        void* p = huge ? std::aligned_alloc(hugepage, bytes) : std::malloc(bytes);
        if (p != nullptr) {
            if (huge)
                ::madvise(p, bytes, MADV_HUGEPAGE);  // only advice: it may fail harmlessly
            return p;
        }
        const std::new_handler h = std::get_new_handler();
        if (h == nullptr)
            throw std::bad_alloc();
        h();
    }
}

void freeblock(void* p)
{
    std::free(p);
}
