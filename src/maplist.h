// The mapping lists: a pair line holds a device description, a vertical bar
// and its modules. The reader adds their records to the mapping table.
#pragma once

#include "maptable.h"

#include <array>
#include <cstddef>
#include <string_view>

// s without leading and trailing blanks, tabs, newlines, vertical tabs, form
// feeds and carriage returns.
inline std::string_view trim(std::string_view s)
{
    // (by a table of those bytes: fewer instructions than comparisons)
    static constexpr std::array<bool, 256> space = [] {
        std::array<bool, 256> is{};
        for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            is[c] = true;
        return is;
    }();
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end && space[static_cast<unsigned char>(*p)])
        ++p;
    while (end > p && space[static_cast<unsigned char>(end[-1])])
        --end;
    return {p, static_cast<std::size_t>(end - p)};
}

// Adds the records of one list, the bytes of the table's lists' text from
// offset from up to offset to, in line order.
void readmap(maptable& t, std::size_t from, std::size_t to);
