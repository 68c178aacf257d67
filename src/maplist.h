// The mapping lists: a pair line holds a device description, a vertical bar
// and its modules. The reader adds their records to the mapping table.
#pragma once

#include "maptable.h"

#include <cstddef>
#include <string_view>

// s without leading and trailing blanks, tabs, newlines, vertical tabs, form
// feeds and carriage returns.
inline std::string_view trim(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Adds the records of one list, the bytes of the table's lists' text from
// offset from up to offset to, in line order.
void readmap(maptable& t, std::size_t from, std::size_t to);
