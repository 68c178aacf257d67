#include "helpers.h"
#include "maplist.h"
#include "maptable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The modules of key, in the order lookups give them.
std::vector<std::string> modules(const maptable& t, std::string_view key)
{
    std::vector<std::string> r;
    for (maptable::recno i = t.find(key); i != maptable::none; i = t.nextof(i)) {
        EXPECT_EQ(t.name(i), key);
        t.eachmodule(i, [&](std::string_view m) { r.emplace_back(m); });
    }
    return r;
}

std::size_t records(const maptable& t)
{
    std::size_t n = 0;
    eachrecord(t, [&](std::string_view, std::string_view) { ++n; });
    return n;
}

TEST(maptable, lookupsinloadorder)
{
    maptable t;
    readmap(t, "A | s1 s2\nB | s3\n");
    readmap(t, "noise\nA | e1\n");
    readmap(t, "B | v1\nA | v2\n|empty\n");
    EXPECT_EQ(modules(t, "A"), (std::vector<std::string>{"s1", "s2", "e1", "v2"}));
    EXPECT_EQ(modules(t, "B"), (std::vector<std::string>{"s3", "v1"}));
    EXPECT_EQ(modules(t, ""), std::vector<std::string>{"empty"});
    EXPECT_TRUE(modules(t, "C").empty());
    EXPECT_TRUE(modules(t, "A ").empty());
}

TEST(maptable, emptytable)
{
    maptable t;
    EXPECT_EQ(t.find("A"), maptable::none);
    EXPECT_EQ(t.find("A"), maptable::none);
    EXPECT_EQ(t.find(""), maptable::none);
}

TEST(maptable, manyrecordsinorder)
{
    // Far more than a thousand pairs, many names sharing records across lists.
    std::string lists[3];
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < 20000; ++i)
            lists[l] +=
                "card " + std::to_string(i % 7001) + " | m" + std::to_string(l) + "_" + std::to_string(i) + "\n";
    maptable t;
    for (const std::string& list : lists)
        readmap(t, list);
    ASSERT_EQ(records(t), 60000U);
    for (int k : {0, 1, 2999, 7000}) {
        std::vector<std::string> want;
        for (int l = 0; l < 3; ++l)
            for (int i = k; i < 20000; i += 7001)
                // (appended: a chain of + here draws a false -Wrestrict from GCC 12)
                want.push_back(std::string("m").append(std::to_string(l)).append("_").append(std::to_string(i)));
        EXPECT_EQ(modules(t, "card " + std::to_string(k)), want) << k;
    }
    EXPECT_TRUE(modules(t, "card 7001").empty());
}

TEST(maptable, indexedagain)
{
    // Lists added after lookups, which grow the index, are found too, in
    // load order with those before.
    maptable t;
    for (const int size : {3, 300, 30000}) {
        std::string list;
        for (int i = 0; i < size; ++i)
            list += "card " + std::to_string(i) + " | m" + std::to_string(size) + "\n";
        readmap(t, list);
        EXPECT_EQ(modules(t, "card 2").back(), "m" + std::to_string(size));
    }
    EXPECT_EQ(modules(t, "card 0"), (std::vector<std::string>{"m3", "m300", "m30000"}));
    EXPECT_EQ(modules(t, "card 299"), (std::vector<std::string>{"m300", "m30000"}));
    EXPECT_EQ(modules(t, "card 29999"), std::vector<std::string>{"m30000"});
    EXPECT_TRUE(modules(t, "card 30000").empty());
}

TEST(maptable, manylists)
{
    // Lists read one at a time, many of them: the arrays grow by a share of
    // what they hold, not by the little each list adds, which would copy
    // them for every list and take a new mapping for each copy once they
    // are large.
    arena mem;
    maptable t(mem);
    for (int i = 0; i < 40000; ++i)
        readmap(t, "card " + std::to_string(i % 100) + ", a description of some length | m" + std::to_string(i) + "\n");
    EXPECT_LT(mem.mappings(), 100U);
    const std::string name = "card 7, a description of some length";
    EXPECT_EQ(modules(t, name).size(), 400U);
    EXPECT_EQ(modules(t, name).back(), "m39907");
}

TEST(maptable, namesinarowshareapair)
{
    // Lines one after another with one name share one pair, so that a list
    // of lines "|a" costs its records and not a pair for each line; a name
    // between them starts a pair of its own.
    maptable t;
    std::string list;
    for (int i = 0; i < 1000; ++i)
        list += "|a" + std::to_string(i) + "\n";
    readmap(t, list + "B | b\n|z\n");
    EXPECT_EQ(t.count(), 3U) << "pairs";
    EXPECT_EQ(records(t), 1002U);
    const std::vector<std::string> empty = modules(t, "");
    ASSERT_EQ(empty.size(), 1001U);
    EXPECT_EQ(empty.front(), "a0");
    EXPECT_EQ(empty.back(), "z");
}

TEST(maptable, everybytecounts)
{
    // A byte the hash skipped would put keys that differ only there into
    // one slot: lookups would stay right, but slow.
    const maptable t;
    for (std::size_t n = 1; n <= 100; ++n) {
        std::string key(n, ' ');
        for (std::size_t i = 0; i < n; ++i)
            key[i] = static_cast<char>('a' + i % 26);
        const std::uint64_t h = t.hash(key);
        for (std::size_t i = 0; i < n; ++i) {
            std::string other = key;
            other[i] = '#';
            EXPECT_NE(t.hash(other), h) << "length " << n << ", byte " << i;
            // and every bit of it, the highest too
            for (int bit = 0; bit < 8; ++bit) {
                other[i] = static_cast<char>(key[i] ^ (1 << bit));
                EXPECT_NE(t.hash(other), h) << "length " << n << ", byte " << i << ", bit " << bit;
            }
        }
    }
}

TEST(maptable, scannedcountsthebytes)
{
    // The count that keeps loading linear is exact: each line's name hashed
    // once as its pair is added; lookups read names too, but do not count.
    maptable t;
    EXPECT_EQ(t.scanned(), 0U);
    readmap(t, "A | a b\nBB | c\nno bar\nC |\n");
    EXPECT_EQ(t.scanned(), 3U) << "the names hashed";
    t.find("CCCC");
    EXPECT_EQ(t.scanned(), 3U) << "a lookup";
}

TEST(maptable, sharedslot)
{
    // Two names whose hashes, under one fixed secret, give the same slot of
    // the table's index: the lookup of one must not take the other's
    // records for its own.
    constexpr std::uint64_t seed = 20261212;
    const auto name = [](int i) { return "card " + std::to_string(i); };
    maptable t(seed);
    readmap(t, name(0) + " | found\n");
    const std::uint64_t mask = t.slotcount() - 1;
    int other = 1;
    while ((t.hash(name(other)) >> 32 & mask) != (t.hash(name(0)) >> 32 & mask))
        ++other;
    EXPECT_EQ(modules(t, name(0)), std::vector<std::string>{"found"});
    EXPECT_TRUE(modules(t, name(other)).empty());
}

// Lookups of keys in no list end, whatever the index's size: an index that
// filled up, or a probe that skipped slots, would search for ever.
TEST(maptable, unknownkeysatsizeboundaries)
{
    constexpr std::uint64_t seed = 20261212;
    for (const int n : {16, 32, 64}) {
        std::string list;
        for (int i = 0; i < n; ++i)
            list += "card " + std::to_string(i) + " | m\n";
        maptable t(seed);
        readmap(t, list);
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(t.find("other " + std::to_string(i)), maptable::none) << n << " names";
        EXPECT_NE(t.find("card " + std::to_string(n - 1)), maptable::none) << n << " names";
    }
}

TEST(maptable, unknownkeysamongfullslots)
{
    // An index three quarters full, with a name in every other slot and the
    // rest in some of the slots between: a probe that stepped by two from
    // one of those slots would never meet a free one.
    constexpr std::uint64_t seed = 20261212;
    const maptable probe(seed);
    for (const std::size_t size : {16, 32, 64}) {
        std::vector<int> home(size, -1);
        std::size_t names = 0;
        std::size_t odd = 0;
        std::string list;
        for (int i = 0; names < 3 * size / 4; ++i) {
            const std::string name = "card " + std::to_string(i);
            const std::size_t slot = probe.hash(name) >> 32 & (size - 1);
            if (home[slot] >= 0 || (slot % 2 == 1 && odd == size / 4))
                continue;
            home[slot] = i;
            odd += slot % 2;
            ++names;
            list += name + " | m\n";
        }
        maptable t(seed);
        readmap(t, list);
        ASSERT_EQ(t.slotcount(), size) << "the index no longer takes three quarters of its slots";
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(t.find("other " + std::to_string(i)), maptable::none) << size << " slots";
    }
}

TEST(maptable, secretpertable)
{
    // Names that share a slot in one run need not in the next: each table
    // hashes with a secret of its own, for every length of key.
    const maptable a;
    const maptable b;
    for (const std::size_t n : {0, 1, 3, 4, 8, 16, 17, 32, 33, 100}) {
        const std::string key(n, 'k');
        EXPECT_NE(a.hash(key), b.hash(key)) << "length " << n;
    }
}

// Lines whose names are long and whose modules are many: loading them must
// take work linear in their bytes, whatever their shape.
struct shapecase {
    const char* what;
    std::string list;
    std::size_t records;
};

std::string repeat(std::string_view s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

const std::string longname(20000, 'n');

class shapes : public testing::TestWithParam<shapecase> {};

TEST_P(shapes, loadinlineartime)
{
    const shapecase& c = GetParam();
    maptable t;
    readmap(t, c.list);
    EXPECT_EQ(records(t), c.records);
    // Each line's name hashed once.
    EXPECT_LE(t.scanned(), c.list.size());
}

using rows::PrintTo;

INSTANTIATE_TEST_SUITE_P(
    all, shapes,
    testing::Values(
        shapecase{"a long name with many modules", longname + " |" + repeat(" m", 2000), 2000},
        shapecase{"a long name with many empty modules", longname + " | " + repeat("\"\" ", 2000), 2000},
        shapecase{"long names with many modules each",
                  repeat(longname + "x |" + repeat(" m", 200) + "\n" + longname + "y |" + repeat(" m", 200) + "\n", 5),
                  2000},
        shapecase{"one long name on many lines", repeat(longname + " | m\n", 50), 50}),
    rowname());

}  // namespace
