// The program's memory: the mapping table, the lists' text and the I/O
// buffers live in one arena. Where there is no memory, take ends the run with
// "Cant allocate memory"; trytake, for room that is only a guess, gives nullptr.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Memory taken in blocks and unmapped all at once, with the arena. Its
// mappings start on 2 MiB boundaries where the system lends the room, and
// are advised for huge pages, so that a table of real size takes a few page
// faults rather than hundreds; they come zero-filled, so that an index is
// empty without being written, and a page no name lands on is never touched.
class arena {
public:
    arena() = default;
    arena(const arena&) = delete;
    arena& operator=(const arena&) = delete;
    ~arena();

    // n bytes, zeroed, aligned for any plain value.
    void* take(std::size_t n) { return get(n, true); }
    // The same, or nullptr where the system lends no room for them: for
    // room that is only a guess, which must not end the run.
    void* trytake(std::size_t n) { return get(n, false); }
    // Hands the system the pages that lie wholly within a block of n bytes
    // that is no longer used, as a buffer that has grown does with its old
    // block. The block stays taken: the arena never reuses it.
    static void discard(void* p, std::size_t n);

private:
    void* get(std::size_t n, bool needed);

    struct mapping;
    mapping* last = nullptr;  // the newest mapping; each names the one before
    char* at = nullptr;       // its free room
    char* end = nullptr;
};

// A block of n values of T, zeroed; more than pointer differences reach is
// no block, and ends the run as memory running out.
template <class T> T* takearray(arena& mem, std::size_t n)
{
    return static_cast<T*>(mem.take(n <= PTRDIFF_MAX / sizeof(T) ? n * sizeof(T) : SIZE_MAX));
}

// An array of plain values that grows, in the blocks of an arena.
template <class T> class bigarray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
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

    // Room for m elements in all, without moving them again until then. It
    // grows by half at the least, so that many small reservations do not
    // copy the array each time.
    void reserve(std::size_t m)
    {
        if (m > room)
            regrow(std::max(m, room + room / 2));
    }
    // The same for room that is only a guess: where the system lends none,
    // the array stays as it is.
    void guess(std::size_t m)
    {
        if (m <= room || m > PTRDIFF_MAX / sizeof(T))
            return;
        if (T* q = static_cast<T*>(mem.trytake(m * sizeof(T))))
            move(q, m);
    }
    // m elements. Those past the old size are what the room past it holds:
    // what was written there through data(), or zero.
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

private:
    // A new block for m elements: the size elements move there, and the room
    // past them is zero.
    void regrow(std::size_t m) { move(takearray<T>(mem, m), m); }
    void move(T* q, std::size_t m)
    {
        std::copy(p, p + n, q);
        arena::discard(p, room * sizeof(T));
        p = q;
        room = m;
    }

    arena& mem;
    T* p = nullptr;
    std::size_t n = 0;
    std::size_t room = 0;
};
