// Searching a line for a byte and comparing names without a call, where a
// C library's call costs more than the work (musl's are byte loops, and
// glibc's a call for a search that ends in a few bytes). A word, or 16
// bytes, is read only where all its bytes lie within the text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scan {

constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7f;

// The eight bytes at p as the machine holds them, or as many as T holds.
template <class T = std::uint64_t> inline T word(const char* p)
{
    T w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of each byte of w that is c, and of no other: exact, since
// no carry crosses a byte (each byte's low seven bits plus 0x7f fit it).
inline std::uint64_t matches(std::uint64_t w, char c)
{
    const std::uint64_t x = w ^ (ones * static_cast<unsigned char>(c));
    return ~(((x & low7) + low7) | x | low7);
}

// The bytes of a and b from i, w of them, a word at a time: zero where
// they are the same.
inline std::uint64_t diff(const char* a, const char* b, std::size_t i, std::size_t w)
{
    std::uint64_t d = 0;
    for (std::size_t k = i; k < i + w; k += 8)
        d |= word(a + k) ^ word(b + k);
    return d;
}

// Whether a and b hold the same bytes: as their first and last 8, 16 or 32
// bytes, which may overlap, and 32 a step between, in a few branches.
inline bool same(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != q[i])
                return false;
        return true;
    }
    if (n <= 16)
        return (diff(p, q, 0, 8) | diff(p, q, n - 8, 8)) == 0;
    if (n <= 32)
        return (diff(p, q, 0, 16) | diff(p, q, n - 16, 16)) == 0;
    if ((diff(p, q, 0, 32) | diff(p, q, n - 32, 32)) != 0)
        return false;
    for (std::size_t i = 32; i < n - 32; i += 32)
        if (diff(p, q, i, 32) != 0)
            return false;
    return true;
}

// Whether the C library's string calls are quick on a few bytes past their
// call (glibc's); where they are not (musl's are byte loops), the hot loops
// do without the call.
#if defined(__GLIBC__)
inline constexpr bool quicklibrary = true;
#else
inline constexpr bool quicklibrary = false;
#endif

// Names as the table compares them: with the C library where that is quick,
// else same.
inline bool samename(std::string_view a, std::string_view b)
{
    if constexpr (quicklibrary)
        return a == b;
    return same(a, b);
}

// Where in its word the first or the last byte of a mask lies, in the order
// of memory, whatever the byte order.
inline std::size_t firstbyte(std::uint64_t m)
{
    return static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countr_zero(m)
                                                                               : std::countl_zero(m)) /
           8;
}
inline std::size_t lastbyte(std::uint64_t m)
{
    return 7 - static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countl_zero(m)
                                                                                   : std::countr_zero(m)) /
                   8;
}
}  // namespace scan

// The first c in s, or nullptr: with memchr where that is quick, else 16
// bytes a step (in one SSE2 compare where there is one, else as two words),
// the last word overlapping bytes already searched, which hold no c.
template <bool quick = scan::quicklibrary> inline const char* firstof(std::string_view s, char c)
{
    const char* p = s.data();
    const std::size_t n = s.size();
    if constexpr (quick)
        return static_cast<const char*>(std::memchr(p, c, n));
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cs = _mm_set1_epi8(c);
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cs))))
            return p + i + std::countr_zero(m);
    }
#endif
    for (; i + 16 <= n; i += 16) {
        const std::uint64_t a = scan::matches(scan::word(p + i), c);
        const std::uint64_t b = scan::matches(scan::word(p + i + 8), c);
        if ((a | b) != 0)
            return p + (a != 0 ? i + scan::firstbyte(a) : i + 8 + scan::firstbyte(b));
    }
    if (n >= 8) {
        if (i + 8 < n)
            if (const std::uint64_t m = scan::matches(scan::word(p + i), c))
                return p + i + scan::firstbyte(m);
        const std::uint64_t m = scan::matches(scan::word(p + n - 8), c);
        return m != 0 ? p + n - 8 + scan::firstbyte(m) : nullptr;
    }
    for (; i < n; ++i)
        if (p[i] == c)
            return p + i;
    return nullptr;
}

// The position of the last c in s, or npos: by words in the last 16 bytes,
// where an entry line's last quote and parenthesis and a pair line's bar
// mostly lie, then memrchr.
inline std::size_t lastof(std::string_view s, char c)
{
    const char* p = s.data();
    std::size_t end = s.size();
    for (; end >= 8 && s.size() - end < 16; end -= 8)
        if (const std::uint64_t m = scan::matches(scan::word(p + end - 8), c))
            return end - 8 + scan::lastbyte(m);
    const void* q = ::memrchr(p, c, end);
    return q == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(q) - p);
}
