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

// The same bytes in memory, not only equal ones.
bool sameaddress(std::string_view a, std::string_view b)
{
    return a.data() == b.data() && a.size() == b.size();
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

maptable::maptable() : maptable(drawrandom()) {}

maptable::maptable(std::uint64_t seed)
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

maptable::~maptable()
{
    for (char* t : texts)
        std::free(t);
}

void maptable::add(std::string_view name, std::string_view module)
{
    const bool sameline = !recs.empty() && sameaddress(name, recs.back().name);
    if (!sameline)
        scannedbytes += name.size();
    hashes.push_back(sameline ? hashes.back() : hash(name));
    recs.push_back({name, module});
}

std::string_view maptable::adopt(text list)
{
    const std::size_t n = list.size();
    char* t = list.release();
    texts.push_back(t);
    return {t, n};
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

void maptable::index()
{
    const std::size_t n = recs.size();
    if (n >= none)
        fail(message::nomemory);  // record numbers are 32 bits; memory runs out long before
    // No more names than records: the table stays at most three quarters full.
    std::size_t size = 16;
    while (3 * size < 4 * n)
        size *= 2;
    slots.resize(size);
    std::fill(slots.data(), slots.data() + size, none);
    chain.resize(n);

    // Each record goes to the front of its name's chain, so the records are
    // taken last first.
    std::size_t at = 0;  // the slot of the record after i
    for (std::size_t i = n; i-- > 0;) {
        const std::string_view name = recs[i].name;
        // The records of one line share their name's text, and so its slot.
        if (i + 1 == n || !sameaddress(name, recs[i + 1].name)) {
            at = locate(name, hashes[i]);
            scannedbytes += name.size();
        }
        chain[i] = slots[at];
        slots[at] = static_cast<recno>(i);
    }
}

maptable::recno maptable::find(std::string_view key) const
{
    if (slots.empty())
        return none;
    return slots[locate(key, hash(key))];
}

// The slot that holds key, or the free slot where it would go.
std::size_t maptable::locate(std::string_view key, std::uint64_t hash) const
{
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots[i] == none || recs[slots[i]].name == key)
            return i;
    }
}
