// The index's hash: keyed by a secret drawn each run, so that no list can
// be made to put its names into a few slots.
#pragma once

#include "scan.h"

#include <cstdint>
#include <string_view>

// A number from the system's random source, or else from the clock.
std::uint64_t randomseed();

class hasher {
public:
    // The secret made from seed: the same for every hasher made from it.
    explicit hasher(std::uint64_t seed)
    {
        // Odd, so never zero: a key word equal to its secret zeroes a
        // multiplier, and only a list that knows the secret holds that word.
        for (std::uint64_t& s : secret)
            s = splitmix(seed) | 1;
    }

    // Sixteen bytes a step, each step one wide multiplication. The last
    // bytes are read as whole words that may overlap bytes already read, so
    // no read goes past the key.
    std::uint64_t operator()(std::string_view key) const
    {
        const char* p = key.data();
        const std::size_t n = key.size();
        std::uint64_t h = secret[0] ^ n;
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        if (n > 16) {
            const char* end = p + n;
            for (; end - p > 16; p += 16)
                h = mix(scan::word(p) ^ secret[1], scan::word(p + 8) ^ h);
            a = scan::word(end - 16);
            b = scan::word(end - 8);
        } else if (n >= 4) {
            // Four words that cover every byte: half is 0 below 8 bytes, 4
            // below 16, and 8 at 16.
            const std::size_t half = (n >> 3) << 2;
            a = std::uint64_t{scan::word<std::uint32_t>(p)} << 32 | scan::word<std::uint32_t>(p + half);
            b = std::uint64_t{scan::word<std::uint32_t>(p + n - 4)} << 32 | scan::word<std::uint32_t>(p + n - 4 - half);
        } else if (n > 0) {
            a = std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
                std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8 | static_cast<unsigned char>(p[n - 1]);
        }
        return mix(mix(a ^ secret[1], b ^ h) ^ secret[0], n ^ secret[2]);
    }

private:
    static std::uint64_t splitmix(std::uint64_t& x)
    {
        std::uint64_t z = x += 0x9e3779b97f4a7c15;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }

    // The 128-bit product of a and b, its halves folded into 64 bits: one
    // wide multiplication where the target has a 128-bit type, else four
    // narrow ones.
    static std::uint64_t mix(std::uint64_t a, std::uint64_t b)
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

    std::uint64_t secret[3] = {};
};
