// The mapping table: every record of the mapping lists in load order, and an
// index from a device description to its records.
#pragma once

#include "memory.h"
#include "text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// One pair of a mapping list. A list line that names several modules gives
// one record per module, each with the same name.
struct mapping {
    std::string_view name;
    std::string_view module;
};

class maptable {
public:
    // A record's number in load order, and the number that stands for none.
    using recno = std::uint32_t;
    static constexpr recno none = UINT32_MAX;

    // Draws the hash's secret for this table, so that no list can be made
    // to put its names into a few slots.
    maptable();
    // For tests that need names whose hashes meet: the secret made from
    // seed, the same for every table made from it.
    explicit maptable(std::uint64_t seed);
    maptable(const maptable&) = delete;
    maptable& operator=(const maptable&) = delete;
    ~maptable();

    // The records, in load order. Their texts are kept by the table.
    std::span<const mapping> records() const { return {recs.data(), recs.size()}; }

    // Takes a list's text for the table's lifetime; records point into it.
    std::string_view adopt(text list);

    // Makes room at once for about as many records as this many bytes of
    // lists give, so that the arrays are not copied again and again as they
    // grow. It is a guess: a pair line is rarely shorter than 24 bytes, but a
    // line gives a record for each of its modules.
    void makeroom(std::size_t listbytes)
    {
        recs.reserve(recs.size() + listbytes / 24);
        hashes.reserve(hashes.size() + listbytes / 24);
    }

    // Appends a record. The records of one list line share their name's
    // text, which is hashed once for them all: a long name with many
    // modules costs its length once, not once a module.
    void add(std::string_view name, std::string_view module);

    // Builds the index over all records; lookups see only the records
    // added before the last call.
    void index();

    // The records of one name form a chain in load order. find gives the
    // first record of key's chain, nextof the one after record i; each
    // gives none at the end.
    recno find(std::string_view key) const;
    recno nextof(recno i) const { return chain[i]; }

    // For tests: the hash of a key under this table's secret.
    std::uint64_t hash(std::string_view key) const;

    // For tests: the bytes of names read so far in loading, a name hashed
    // once a line as its records are added and located once a line as the
    // index is built (the bytes that a probe compares with other names are
    // not counted). Loading keeps it linear in the lists' bytes.
    std::size_t scanned() const { return scannedbytes; }
    // For tests: the number of slots of the index.
    std::size_t slotcount() const { return slots.size(); }

private:
    std::size_t locate(std::string_view key, std::uint64_t hash) const;

    std::uint64_t secret[3] = {};
    bigarray<mapping> recs;
    bigarray<std::uint64_t> hashes;  // of each record's name, made as it is added, while the name is in cache
    bigarray<recno> slots;  // the first record of a name's chain, or none; open addressing, a power of two in size
    bigarray<recno> chain;  // of each record, the next one of its name
    bigarray<char*> texts;  // the lists' texts, given back with the table
    std::size_t scannedbytes = 0;
};
