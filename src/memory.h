// Memory for the program, all of it from the C library's allocator. When
// there is none the run ends with "Cant allocate memory": no allocation
// returns without memory, and none throws. operator new and delete are the
// program's own (memory.cpp), over the same calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <utility>

// n bytes, given back with std::free.
void* allocate(std::size_t n);

// Room for n objects of the given size, given back with std::free. A block
// of 2 MiB or more is aligned to 2 MiB and advised for huge pages, so that
// large lists, their records and their index take few page faults.
void* bigblock(std::size_t n, std::size_t size);

// An array of plain values that grows, in blocks from bigblock. Its elements
// are left as they come, not zeroed, when it grows: each is written before
// it is read, and zeroing would touch every page twice.
template <class T> class bigarray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    bigarray() = default;
    bigarray(const bigarray&) = delete;
    bigarray& operator=(const bigarray&) = delete;
    bigarray(bigarray&& o) noexcept { *this = std::move(o); }
    bigarray& operator=(bigarray&& o) noexcept
    {
        std::free(p);
        n = o.n;
        room = o.room;
        p = o.release();
        return *this;
    }
    ~bigarray() { std::free(p); }

    T* data() { return p; }
    const T* data() const { return p; }
    std::size_t size() const { return n; }
    bool empty() const { return n == 0; }
    T& operator[](std::size_t i) { return p[i]; }
    const T& operator[](std::size_t i) const { return p[i]; }
    T& back() { return p[n - 1]; }
    const T& back() const { return p[n - 1]; }
    const T* begin() const { return p; }
    const T* end() const { return p + n; }

    // Room for m elements in all, without moving them again until then.
    void reserve(std::size_t m)
    {
        if (m > room)
            regrow(m);
    }
    // m elements; those past the old size are not written.
    void resize(std::size_t m)
    {
        reserve(m);
        n = m;
    }
    void push_back(const T& v)
    {
        if (n == room)
            regrow(room > 0 ? 2 * room : 16);  // bigblock refuses a room that could wrap here
        p[n++] = v;
    }
    // The memory, to be given back with std::free by the caller; the array is
    // left empty.
    T* release()
    {
        T* r = p;
        p = nullptr;
        n = 0;
        room = 0;
        return r;
    }

private:
    void regrow(std::size_t m)
    {
        T* q = static_cast<T*>(bigblock(m, sizeof(T)));
        std::copy(p, p + n, q);
        std::free(p);
        p = q;
        room = m;
    }

    T* p = nullptr;
    std::size_t n = 0;
    std::size_t room = 0;
};
