// The mapping lists: one pair a line, a device description, a vertical bar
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

// Adds the records of the table's lists' text from offset from on, in line
// order, and indexes them.
void readmap(maptable& t, std::size_t from);
// Appends a list, and a newline, to the table's lists, and adds its records.
void readmap(maptable& t, std::string_view list);

// For tests: calls f with the name and the module of each record of the
// table, in load order.
template <class F> void eachrecord(const maptable& t, F f)
{
    for (maptable::recno i = 1; i <= t.count(); ++i)
        t.eachmodule(i, [&](std::string_view module) { f(t.name(i), module); });
}
