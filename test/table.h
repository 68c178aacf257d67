// A mapping table for tests, in an arena of its own, loaded from lists in
// memory as the program loads its files: the lists' text one after the
// other, then addlists.
#pragma once

#include "hash.h"
#include "maptable.h"
#include "memory.h"
#include "startup.h"
#include "text.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Appends s to an array of bytes, such as the lists' text.
inline void append(text& t, std::string_view s)
{
    const std::size_t at = t.size();
    t.resize(at + s.size());
    std::copy(s.begin(), s.end(), t.data() + at);
}

struct table {
    arena mem;
    maptable t;

    explicit table(std::initializer_list<std::string_view> lists, std::uint64_t seed = randomseed()) : t(mem, seed)
    {
        std::vector<std::size_t> ends;
        for (const std::string_view list : lists) {
            append(t.lists(), list);
            ends.push_back(t.lists().size());
        }
        addlists(t, ends);
    }

    // The modules of key, in the order lookups give them.
    std::vector<std::string> modules(std::string_view key) const
    {
        std::vector<std::string> r;
        t.each(key, [&](std::string_view m) { r.emplace_back(m); });
        return r;
    }
};

// The slots of the index a table takes for this many names, which tests
// that put names in one slot need.
struct indexsize {
    static std::size_t of(std::size_t names) { return maptable::slotsfor(names); }
};
