// The mapping table: the lists' text, its records, each a name and a module,
// in load order, and an index from a name to its records.
#pragma once

#include "memory.h"
#include "text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class maptable {
public:
    // A pair is the records of one name in a row, as those of a line. Its
    // number in load order counts from 1; none is 0, so that the index's
    // zero-filled slots are free ones.
    using recno = std::uint32_t;
    static constexpr recno none = 0;

    // The table lives in mem, or in an arena of its own. Each table draws
    // its hash's secret, so that no list can be made to put its names into
    // a few slots.
    maptable();
    explicit maptable(arena& mem);
    // For tests that need names whose hashes meet: the secret made from
    // seed, the same for every table made from it.
    explicit maptable(std::uint64_t seed);
    maptable(const maptable&) = delete;
    maptable& operator=(const maptable&) = delete;

    // The lists' text, each list followed by a newline, so that every line
    // ends with one; lists are appended here before they are read.
    text& lists() { return all; }
    const text& lists() const { return all; }

    // Appends a line's first record, of texts in the lists (below 4 GiB):
    // name is the trimmed text before the line's last bar, module the first
    // module after it. The records of one name in a row, on one line or on
    // lines one after another, form one pair; its name is hashed once, as
    // the pair is made, while it is in cache.
    void add(std::string_view name, std::string_view module)
    {
        if (pairs.size() <= 1 || this->name(static_cast<recno>(pairs.size() - 1)) != name)
            newpair(name);
        else
            scannedbytes += name.size();
        addsame(module);
    }
    // Appends another record of the line, its next module.
    void addsame(std::string_view module)
    {
        records.push_back(
            {static_cast<std::uint32_t>(module.data() - all.data()), static_cast<std::uint32_t>(module.size())});
    }

    // Makes room at once for about as many records and pairs as this many
    // bytes of lists give, so that the arrays are not copied again and again
    // as they grow. It is a guess, and costs address space, and no more
    // memory than the huge page where the room used ends: room not used is
    // never touched. A record is rarely shorter than 24 bytes of list, nor a
    // pair than 40.
    void makeroom(std::size_t listbytes)
    {
        records.reserve(records.size() + listbytes / 24);
        pairs.reserve(pairs.size() + listbytes / 40 + 1);
    }

    // Indexes the pairs added since the last call; lookups see only pairs
    // indexed. The index is sized for all pairs then, so that loading the
    // lists at once builds it once; pairs that outgrow it later move it to a
    // larger one, by their slots' tags.
    void index();

    // The pairs of one name form a chain in load order. find gives the first
    // pair of key's chain, nextof the one after pair i; each gives none at
    // the end.
    recno find(std::string_view key) const;
    recno nextof(recno i) const { return pairs[i].next; }

    // A pair's name, and its modules in load order.
    std::string_view name(recno i) const { return {all.data() + pairs[i].name, pairs[i].namelen}; }
    template <class F> void eachmodule(recno i, F f) const
    {
        const std::size_t end = i + 1 < pairs.size() ? pairs[i + 1].first : records.size();
        for (std::size_t r = pairs[i].first; r < end; ++r)
            f(std::string_view(all.data() + records[r].module, records[r].len));
    }
    // The number of pairs; they are numbered 1 to this.
    std::size_t count() const { return pairs.empty() ? 0 : pairs.size() - 1; }

    // For tests: the hash of a key under this table's secret. Its high half
    // picks the key's slot and is kept in it.
    std::uint64_t hash(std::string_view key) const;
    // For tests: the bytes of line names read so far in loading, each line's
    // once, as it is hashed or found equal to the line before's; comparisons
    // that find names different, and lookups, do not count. Loading keeps it
    // linear in the lists' bytes.
    std::size_t scanned() const { return scannedbytes; }
    // For tests: the number of slots of the index.
    std::size_t slotcount() const { return slotsize; }

private:
    maptable(arena* given, std::uint64_t seed);
    void newpair(std::string_view name);

    // Offsets into the lists' text, 32 bits, so that a record costs what a
    // short module does.
    struct pair {
        std::uint32_t name;
        std::uint32_t namelen;
        recno next;           // of the same name, or none; until the pair is indexed, its tag
        std::uint32_t first;  // record; its records end where the next pair's begin
    };
    struct record {
        std::uint32_t module;
        std::uint32_t len;
    };
    // A name's chain, from first to last; tag is the high half of its hash,
    // which also gives the slot, and spares most probes a look at the name.
    struct slot {
        std::uint32_t tag;
        recno first;
        recno last;
    };

    arena own;  // when none is given
    arena& mem;
    std::uint64_t secret[3] = {};
    text all;
    bigarray<pair> pairs;  // pair 0 stands for none
    bigarray<record> records;
    slot* slots = nullptr;  // open addressing, a power of two in size, at most three quarters used
    std::size_t slotsize = 0;
    std::size_t indexed = 0;  // the pairs in the index, from the first
    std::size_t scannedbytes = 0;
};
