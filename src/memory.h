// Memory for the program. The mapping table, the lists' text and the I/O
// buffers live in an arena; anything else comes from the C library's
// allocator. When there is no memory the run ends with "Cant allocate
// memory": no allocation returns without memory, and none throws. operator
// new and delete are the program's own (memory.cpp), over the C library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

// n bytes, given back with std::free.
void* allocate(std::size_t n);

// Memory taken in pieces and unmapped all at once, with the arena. It
// comes in mappings of its own, 2 MiB aligned and advised for huge pages, so
// that a table of real size, its lists and the I/O buffers take a few page
// faults rather than hundreds; and it comes zero-filled, so that an index is
// empty without being written first, and a page no name lands on is never
// touched.
class arena {
public:
    arena() = default;
    arena(const arena&) = delete;
    arena& operator=(const arena&) = delete;
    ~arena();

    // n bytes, zeroed, aligned for any plain value.
    void* take(std::size_t n);
    // Gives back to the system the pages that lie wholly within a block of n
    // bytes taken before, as a buffer that has grown gives back its old
    // block: the rest of the arena stays.
    static void giveback(void* p, std::size_t n);

    // For tests: the mappings made so far.
    std::size_t mappings() const { return made; }

private:
    struct mapping;
    mapping* last = nullptr;  // the newest mapping; each names the one before
    char* at = nullptr;       // its free room
    char* end = nullptr;
    std::size_t made = 0;
};

// An array of plain values that grows, in the blocks of an arena, or of its
// own arena when none is given. Elements past its size that were never
// written are zero.
template <class T> class bigarray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    bigarray() : mem(own) {}
    explicit bigarray(arena& mem) : mem(mem) {}
    bigarray(const bigarray&) = delete;
    bigarray& operator=(const bigarray&) = delete;

    T* data() { return p; }
    const T* data() const { return p; }
    std::size_t size() const { return n; }
    std::size_t capacity() const { return room; }
    bool empty() const { return n == 0; }
    T& operator[](std::size_t i) { return p[i]; }
    const T& operator[](std::size_t i) const { return p[i]; }
    T& back() { return p[n - 1]; }
    const T& back() const { return p[n - 1]; }
    const T* begin() const { return p; }
    const T* end() const { return p + n; }

    // Room for m elements in all, without moving them again until then. It
    // grows by half at the least, so that many small reservations do not
    // copy the array each time.
    void reserve(std::size_t m)
    {
        if (m > room)
            regrow(std::max(m, room + room / 2));
    }
    // m elements; those past the old size are as they were, zero if never
    // written.
    void resize(std::size_t m)
    {
        reserve(m);
        n = m;
    }
    void push_back(const T& v)
    {
        if (n == room)
            regrow(room > 0 ? 2 * room : 16);  // take refuses a room that could wrap here
        p[n++] = v;
    }
    void append(const T* v, std::size_t k)
    {
        if (k > room - n)
            regrow(std::max(n + k, 2 * room));
        std::copy(v, v + k, p + n);
        n += k;
    }

private:
    void regrow(std::size_t m)
    {
        // No object may be larger than pointer differences reach.
        T* q = static_cast<T*>(mem.take(m <= PTRDIFF_MAX / sizeof(T) ? m * sizeof(T) : SIZE_MAX));
        std::copy(p, p + n, q);
        arena::giveback(p, room * sizeof(T));
        p = q;
        room = m;
    }

    arena own;  // when none is given
    arena& mem;
    T* p = nullptr;
    std::size_t n = 0;
    std::size_t room = 0;
};
