#include "scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The last c of s as a plain loop finds it.
std::size_t plainlast(const std::string& s, char c)
{
    for (std::size_t i = s.size(); i-- > 0;)
        if (s[i] == c)
            return i;
    return std::string_view::npos;
}

TEST(lastof, everyplace)
{
    // Texts of every length up to past the words looked at, with the byte
    // sought at every place, once or twice or not at all, among bytes that
    // differ from it in a bit (the high one too), zero bytes, and the bytes
    // a borrow between bytes would take for it.
    const char c = '"';
    const std::string others[] = {std::string(1, '\0'), "\xa2", "#", "!", "\x01", "b", "\xff"};
    for (std::size_t n = 0; n <= 40; ++n)
        for (const std::string& other : others)
            for (std::size_t at = 0; at <= n; ++at)
                for (std::size_t again = 0; again <= n; ++again) {
                    std::string s(n, other[0]);
                    if (at < n)
                        s[at] = c;
                    if (again < n)
                        s[again] = c;
                    ASSERT_EQ(lastof(s, c), plainlast(s, c))
                        << "length " << n << ", at " << at << " and " << again << ", others "
                        << static_cast<int>(static_cast<unsigned char>(other[0]));
                }
}

}  // namespace
