#include "maptable.h"

#include "failure.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/random.h>

namespace {

// The 128-bit product of a and b, its halves folded into 64 bits: one wide
// multiplication where the target has a 128-bit type, else four narrow ones.
std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
#ifdef __SIZEOF_INT128__
    __extension__ using u128 = unsigned __int128;
    const u128 r = static_cast<u128>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
#else
    constexpr std::uint64_t low = 0xffffffff;
    const std::uint64_t ll = (a & low) * (b & low);
    const std::uint64_t lh = (a & low) * (b >> 32);
    const std::uint64_t hl = (a >> 32) * (b & low);
    const std::uint64_t hh = (a >> 32) * (b >> 32);
    const std::uint64_t mid = (ll >> 32) + (lh & low) + (hl & low);
    return ((mid << 32) | (ll & low)) ^ (hh + (lh >> 32) + (hl >> 32) + (mid >> 32));
#endif
}

std::uint64_t load8(const char* p)
{
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    return w;
}

std::uint64_t load4(const char* p)
{
    std::uint32_t w = 0;
    std::memcpy(&w, p, 4);
    return w;
}

std::uint64_t splitmix(std::uint64_t& x)
{
    std::uint64_t z = x += 0x9e3779b97f4a7c15;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// A number from the system's random source, or else from the clock.
std::uint64_t drawrandom()
{
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        random = static_cast<std::uint64_t>(t.tv_sec) * 1000000000 + static_cast<std::uint64_t>(t.tv_nsec);
    }
    return random;
}

}  // namespace

maptable::maptable() : maptable(nullptr, drawrandom()) {}

maptable::maptable(arena& mem) : maptable(&mem, drawrandom()) {}

maptable::maptable(std::uint64_t seed) : maptable(nullptr, seed) {}

maptable::maptable(arena* given, std::uint64_t seed)
    : mem(given != nullptr ? *given : own), all(mem), pairs(mem), records(mem)
{
    // A key word that makes a multiplier zero drops the state before it,
    // whatever the starting state. Each multiplier is a key word mixed with
    // a secret, so only the word equal to the secret does that, and only a
    // list that knows the secret can hold it. A secret is odd only so that
    // it is never zero: a zero secret would leave the words as they are,
    // and a word of zero bytes, which any list can hold, would do it.
    for (std::uint64_t& s : secret)
        s = splitmix(seed) | 1;
}

void maptable::newpair(std::string_view name)
{
    if (pairs.empty())
        pairs.push_back({});
    if (pairs.size() == UINT32_MAX)
        fail(message::nomemory);  // pair numbers are 32 bits; memory runs out long before
    scannedbytes += name.size();
    pairs.push_back({static_cast<std::uint32_t>(name.data() - all.data()), static_cast<std::uint32_t>(name.size()),
                     static_cast<std::uint32_t>(hash(name) >> 32), static_cast<std::uint32_t>(records.size())});
}

void maptable::index()
{
    if (indexed + 1 >= pairs.size())
        return;
    // No more names than pairs: the index stays at most three quarters full.
    std::size_t size = 16;
    while (3 * size < 4 * (pairs.size() - 1))
        size *= 2;
    const std::size_t mask = size - 1;
    if (size > slotsize) {
        if (size > PTRDIFF_MAX / sizeof(slot))
            fail(message::nomemory);  // only where pairs outgrow a 32-bit address space
        // A larger index is a fresh block, zero-filled; each name moves to
        // where its tag puts it there.
        auto* fresh = static_cast<slot*>(mem.take(size * sizeof(slot)));
        for (std::size_t i = 0; i < slotsize; ++i) {
            if (slots[i].first == none)
                continue;
            std::size_t at = slots[i].tag & mask;
            while (fresh[at].first != none)
                at = (at + 1) & mask;
            fresh[at] = slots[i];
        }
        arena::giveback(slots, slotsize * sizeof(slot));
        slots = fresh;
        slotsize = size;
    }
    for (std::size_t i = indexed + 1; i < pairs.size(); ++i) {
        const std::uint32_t tag = pairs[i].next;
        pairs[i].next = none;
        const auto id = static_cast<recno>(i);
        for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
            slot& s = slots[at];
            if (s.first == none) {
                s = {tag, id, id};
                break;
            }
            if (s.tag == tag && name(s.first) == name(id)) {
                pairs[s.last].next = id;
                s.last = id;
                break;
            }
        }
    }
    indexed = pairs.size() - 1;
}

maptable::recno maptable::find(std::string_view key) const
{
    if (slotsize == 0)
        return none;
    const auto tag = static_cast<std::uint32_t>(hash(key) >> 32);
    const std::size_t mask = slotsize - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
        const slot& s = slots[i];
        if (s.first == none || (s.tag == tag && name(s.first) == key))
            return s.first;
    }
}

// Sixteen bytes a step, each step one wide multiplication. The last bytes
// are read as whole words that may overlap bytes already read, so no read
// goes past the key.
std::uint64_t maptable::hash(std::string_view key) const
{
    const std::uint64_t k0 = secret[0];
    const std::uint64_t k1 = secret[1];
    const std::uint64_t k2 = secret[2];
    const char* p = key.data();
    const std::size_t n = key.size();
    std::uint64_t h = k0 ^ n;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (n > 16) {
        const char* end = p + n;
        for (; end - p > 16; p += 16)
            h = mix(load8(p) ^ k1, load8(p + 8) ^ h);
        a = load8(end - 16);
        b = load8(end - 8);
    } else if (n >= 4) {
        // Four words that cover every byte: half is 0 below 8 bytes, 4 below
        // 16, and 8 at 16.
        const std::size_t half = (n >> 3) << 2;
        a = load4(p) << 32 | load4(p + half);
        b = load4(p + n - 4) << 32 | load4(p + n - 4 - half);
    } else if (n > 0) {
        a = std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
            std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8 | static_cast<unsigned char>(p[n - 1]);
    }
    return mix(mix(a ^ k1, b ^ h) ^ k0, n ^ k2);
}
