// The mapping table: the lists' text, the records of its pair lines in load
// order, each a module of a name, and an index from a name to its records.
#pragma once

#include "hash.h"
#include "memory.h"
#include "scan.h"
#include "text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class maptable {
    // A run is the records of one name in a row, those of one pair line or
    // of pair lines one after another. Runs are numbered from 1 in load
    // order; none is 0, so that the index's zero-filled slots are free ones.
    using runno = std::uint32_t;
    static constexpr runno none = 0;

public:
    // The table lives in mem, and hashes with the secret made from seed.
    maptable(arena& mem, std::uint64_t seed);
    maptable(const maptable&) = delete;
    maptable& operator=(const maptable&) = delete;

    // The lists' text, one list after the other, read before their records
    // are added. Offsets into it are 32 bits: it holds 4 GiB at most.
    text& lists() { return all; }

    // Room at once for the records and runs this many bytes of lists are
    // likely to give, so that the arrays are not copied as they grow.
    void guessroom(std::size_t listbytes)
    {
        records.guess(records.size() + listbytes / 24);
        runs.guess(runs.size() + listbytes / 40 + 1);
    }

    // Appends a pair line's first record, of texts in the lists: name is
    // the trimmed text before the line's last bar, module the first module
    // after it. A name equal to the one before continues its run; a new
    // run's name is hashed once, as it is added, while it is in cache.
    void add(std::string_view name, std::string_view module)
    {
        if (runs.size() <= 1 || !scan::samename(this->name(static_cast<runno>(runs.size() - 1)), name))
            newrun(name);
        addsame(module);
    }
    // Appends another record of the line, its next module. (Inlined always:
    // at -O2, GCC 12 leaves add out of readmap through it, a call a record.)
    [[gnu::always_inline]] void addsame(std::string_view module)
    {
        records.push_back(
            {static_cast<std::uint32_t>(module.data() - all.data()), static_cast<std::uint32_t>(module.size())});
    }

    // Builds the index, once all records are added; only then can names be
    // looked up.
    void index();

    // Calls f with each module of each record whose name is key, in load
    // order; false where there is none (a run holds a record at least).
    template <class F> bool each(std::string_view key, F f) const
    {
        runno i = find(key);
        if (i == none)
            return false;
        do {
            const record* r = records.data() + runs[i].first;
            for (const record* end = records.data() + runs[i + 1].first; r < end; ++r)
                f(std::string_view(all.data() + r->module, r->len));
            i = runs[i].next;
        } while (i != none);
        return true;
    }

private:
    // Names that tests put in one slot need the index's size.
    friend struct indexsize;

    // The runs of one name form a chain in load order, from the one find
    // gives, or none.
    runno find(std::string_view key) const;
    std::string_view name(runno i) const { return {all.data() + runs[i].name, runs[i].namelen}; }

    // The slots of an index for this many runs: a power of two from 16,
    // and at most three quarters of them used.
    static std::size_t slotsfor(std::size_t runs);
    void newrun(std::string_view name);

    // Names and modules are 32-bit offsets into the lists' text, and a
    // run's first the number of its first record: a record costs what a
    // short module does.
    struct run {
        std::uint32_t name;
        std::uint32_t namelen;
        runno next;           // of the same name, or none; until the index is built, its name's slot hash
        std::uint32_t first;  // the next run's first ends its records
    };
    struct record {
        std::uint32_t module;
        std::uint32_t len;
    };
    arena& mem;
    hasher hash;
    text all;
    bigarray<run> runs;  // run 0 stands for none
    bigarray<record> records;
    // The index: each slot the first run of a name's chain, or none, placed
    // by the high half of the name's hash.
    runno* slots = nullptr;
    std::size_t slotsize = 0;
};
