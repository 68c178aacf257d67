// The mapping lists: one pair a line, a device description, a vertical bar
// and its modules. The reader adds the pairs to the mapping table; a pair's
// modules are split from its text when its name is looked up.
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

// Calls f with each module of a pair's modules text, in order. Single
// blanks separate modules; double quotes enclose one that holds blanks, and
// text right before an opening quote is dropped. Blanks that only separate
// modules give no module; an empty quoted module is one.
template <class F> void eachmodule(std::string_view modules, F f)
{
    const std::string_view list = trim(modules);
    // The text from a up to b.
    const auto part = [&](std::size_t a, std::size_t b) { return std::string_view(list.data() + a, b - a); };
    std::size_t n = 0;
    while (n < list.size()) {
        std::size_t p = n;
        while (p < list.size() && list[p] != ' ' && list[p] != '"')
            ++p;
        if (p == list.size())
            break;
        const bool quoted = list[p] == '"';
        if (quoted) {
            n = p + 1;
            p = list.find('"', n);
            if (p == std::string_view::npos)
                break;  // an unclosed quote takes the rest of the list
        }
        const std::string_view module = trim(part(n, p));
        if (quoted || !module.empty())
            f(module);
        n = p + 1;
    }
    if (n < list.size())
        f(trim(part(n, list.size())));
}

// Adds the pairs of the table's lists' text from offset from on, and indexes
// them.
void readmap(maptable& t, std::size_t from);
// Appends a list, and a newline, to the table's lists, and adds its pairs.
void readmap(maptable& t, std::string_view list);

// For tests: calls f with the name and the module of each record of the
// table, in load order.
template <class F> void eachrecord(const maptable& t, F f)
{
    for (maptable::recno i = 1; i <= t.count(); ++i)
        eachmodule(t.modules(i), [&](std::string_view module) { f(t.name(i), module); });
}
