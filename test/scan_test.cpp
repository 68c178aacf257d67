#include "scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// n bytes of pattern copied to the end of an allocation of their own, at
// an offset from its start: a read past either end is one past the block.
std::unique_ptr<char[]> placed(const std::string& pattern, std::size_t off)
{
    std::unique_ptr<char[]> r(new char[off + pattern.size()]);
    std::memcpy(r.get() + off, pattern.data(), pattern.size());
    return r;
}

// The first and the last c of s as plain loops find them.
std::size_t plainfirst(std::string_view s, char c)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == c)
            return i;
    return std::string_view::npos;
}
std::size_t plainlast(std::string_view s, char c)
{
    for (std::size_t i = s.size(); i-- > 0;)
        if (s[i] == c)
            return i;
    return std::string_view::npos;
}

// firstof as a position, as lastof gives it.
template <bool quick> std::size_t firstat(std::string_view s, char c)
{
    const char* q = firstof<quick>(s, c);
    return q == nullptr ? std::string_view::npos : static_cast<std::size_t>(q - s.data());
}

template <bool quick> void searcheverywhere()
{
    // Texts of every length up to past the words looked at, at the end of
    // their block, with the byte sought at every place, once or twice or
    // not at all, among bytes that differ from it in a bit (the high one
    // too), zero bytes, and the bytes a borrow between bytes would take for
    // it.
    const char c = '"';
    const char others[] = {'\0', '\xa2', '#', '!', '\x01', 'b', '\xff'};
    for (std::size_t n = 0; n <= 56; ++n)
        for (const char other : others)
            for (std::size_t at = 0; at <= n; ++at)
                for (std::size_t again = at; again <= n; ++again) {
                    std::string text(n, other);
                    if (at < n)
                        text[at] = c;
                    if (again < n)
                        text[again] = c;
                    const auto block = placed(text, 0);
                    const std::string_view s(block.get(), n);
                    ASSERT_EQ(firstat<quick>(s, c), plainfirst(s, c))
                        << "length " << n << ", at " << at << " and " << again << ", others " << int{other};
                    ASSERT_EQ(lastof(s, c), plainlast(s, c))
                        << "length " << n << ", at " << at << " and " << again << ", others " << int{other};
                }
}

// By words, as where the C library's search is slow, and with its call.
TEST(search, bywords)
{
    searcheverywhere<false>();
}
TEST(search, withcall)
{
    searcheverywhere<true>();
}

TEST(same, everyplace)
{
    // Texts of every length up to past the words at their ends and three
    // steps of 32 bytes between, at every offset within a word, equal, or
    // differing at one place by a low bit, the high bit or a zero byte, or
    // one a byte shorter.
    const char flips[] = {1, static_cast<char>(0x80), 'a'};
    for (std::size_t n = 0; n <= 136; ++n)
        for (std::size_t off = 0; off < 8; ++off) {
            std::string text(n, '\0');
            for (std::size_t i = 0; i < n; ++i)
                text[i] = static_cast<char>('a' + i % 26);
            const auto a = placed(text, off);
            const std::string_view av(a.get() + off, n);
            const auto b = placed(text, 7 - off);
            ASSERT_TRUE(scan::same(av, {b.get() + 7 - off, n})) << "length " << n << ", offset " << off;
            if (n > 0) {
                const auto shorter = placed(text.substr(0, n - 1), off);
                ASSERT_FALSE(scan::same(av, {shorter.get() + off, n - 1})) << "length " << n;
            }
            for (std::size_t at = 0; at < n; ++at)
                for (const char flip : flips) {
                    std::string other = text;
                    other[at] = static_cast<char>(other[at] ^ flip);
                    const auto c = placed(other, 7 - off);
                    ASSERT_FALSE(scan::same(av, {c.get() + 7 - off, n}))
                        << "length " << n << ", offset " << off << ", at " << at << ", flip " << int{flip};
                }
        }
}

}  // namespace
