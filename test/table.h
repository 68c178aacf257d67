// A mapping table for tests, in an arena of its own, loaded from lists in
// memory as the program loads its files: the lists' text one after the
// other, then the records of each list, then the index.
#pragma once

#include "hash.h"
#include "maplist.h"
#include "maptable.h"
#include "memory.h"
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
        std::vector<std::size_t> from{0};
        for (const std::string_view list : lists) {
            append(t.lists(), list);
            from.push_back(t.lists().size());
        }
        t.guessroom(t.lists().size());
        for (std::size_t i = 0; i + 1 < from.size(); ++i)
            readmap(t, from[i], from[i + 1]);
        t.index();
    }

    // The modules of key, in the order lookups give them.
    std::vector<std::string> modules(std::string_view key) const
    {
        std::vector<std::string> r;
        for (maptable::runno i = t.find(key); i != maptable::none; i = t.nextof(i))
            t.eachmodule(i, [&](std::string_view m) { r.emplace_back(m); });
        return r;
    }
};
