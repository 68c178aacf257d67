// The mapping lists: a pair line holds a device description, a vertical bar
// and its modules. The reader adds their records to the mapping table.
#pragma once

#include "maptable.h"

#include <cstddef>
#include <string_view>

// The bytes trim drops: blank, tab, newline, vertical tab, form feed and
// carriage return.
inline constexpr struct spaces {
    bool is[256] = {};
    constexpr spaces()
    {
        for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            is[c] = true;
    }
    constexpr bool operator()(char c) const { return is[static_cast<unsigned char>(c)]; }
} space;

// s without leading and trailing blanks, tabs, newlines, vertical tabs, form
// feeds and carriage returns.
inline std::string_view trim(std::string_view s)
{
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end && space(*p))
        ++p;
    while (end > p && space(end[-1]))
        --end;
    return {p, static_cast<std::size_t>(end - p)};
}

// Adds the records of one list, the bytes of the table's lists' text from
// offset from up to offset to, in line order.
void readmap(maptable& t, std::size_t from, std::size_t to);
