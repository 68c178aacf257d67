#include "hash.h"
#include "helpers.h"
#include "maptable.h"
#include "table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

TEST(maptable, lookupsinloadorder)
{
    const table tb({"A | s1 s2\nB | s3\n", "noise\nA | e1\n", "B | v1\nA | v2\n|empty\n"});
    EXPECT_EQ(tb.modules("A"), (std::vector<std::string>{"s1", "s2", "e1", "v2"}));
    EXPECT_EQ(tb.modules("B"), (std::vector<std::string>{"s3", "v1"}));
    EXPECT_EQ(tb.modules(""), std::vector<std::string>{"empty"});
    EXPECT_TRUE(tb.modules("C").empty());
    EXPECT_TRUE(tb.modules("A ").empty());
}

TEST(maptable, emptylists)
{
    const table tb({"", "", ""});
    EXPECT_TRUE(tb.modules("A").empty());
    EXPECT_TRUE(tb.modules("").empty());
}

TEST(maptable, manyrecordsinorder)
{
    // Far more than a thousand pairs, many names sharing records across lists.
    std::string lists[3];
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < 20000; ++i)
            lists[l] +=
                "card " + std::to_string(i % 7001) + " | m" + std::to_string(l) + "_" + std::to_string(i) + "\n";
    const table tb({lists[0], lists[1], lists[2]});
    for (int k : {0, 1, 2999, 7000}) {
        std::vector<std::string> want;
        for (int l = 0; l < 3; ++l)
            for (int i = k; i < 20000; i += 7001)
                // (appended: a chain of + here draws a false -Wrestrict from GCC 12)
                want.push_back(std::string("m").append(std::to_string(l)).append("_").append(std::to_string(i)));
        EXPECT_EQ(tb.modules("card " + std::to_string(k)), want) << k;
    }
    EXPECT_TRUE(tb.modules("card 7001").empty());
}

TEST(maptable, namesinarow)
{
    // Lines one after another with one name continue one run, across lists
    // too; a name between them starts a run of its own, and the name's runs
    // chain in load order.
    std::string list;
    for (int i = 0; i < 1000; ++i)
        list += "|a" + std::to_string(i) + "\n";
    const table tb({list + "B | b\n|z\n", "|y\nB | c\n", "B | d\n"});
    const std::vector<std::string> empty = tb.modules("");
    ASSERT_EQ(empty.size(), 1002U);
    EXPECT_EQ(empty[0], "a0");
    EXPECT_EQ(empty[999], "a999");
    EXPECT_EQ(empty[1000], "z");
    EXPECT_EQ(empty[1001], "y");
    EXPECT_EQ(tb.modules("B"), (std::vector<std::string>{"b", "c", "d"}));
}

TEST(maptable, sharedslot)
{
    // Two names whose hashes, under one fixed secret, give the same slot of
    // the table's index: the lookup of one must not take the other's
    // records for its own.
    constexpr std::uint64_t seed = 20261212;
    const auto name = [](int i) { return "card " + std::to_string(i); };
    const hasher hash(seed);
    const std::uint64_t mask = indexsize::of(1) - 1;
    int other = 1;
    while ((hash(name(other)) >> 32 & mask) != (hash(name(0)) >> 32 & mask))
        ++other;
    const table tb({name(0) + " | found\n"}, seed);
    EXPECT_EQ(tb.modules(name(0)), std::vector<std::string>{"found"});
    EXPECT_TRUE(tb.modules(name(other)).empty());
}

TEST(maptable, samehighhalf)
{
    // Two names whose hashes, under one fixed secret, have the same high
    // half, which places a name in the index, so that they share a slot at
    // every size: found by the birthday bound among some 80,000 names. Each
    // finds its own records alone, and neither, absent, takes the other's.
    // Their lengths are the same, so that only their bytes tell them apart.
    constexpr std::uint64_t seed = 20261212;
    const auto name = [](int i) {
        const std::string n = std::to_string(i);
        return "card " + std::string(6 - n.size(), '0') + n;
    };
    const hasher hash(seed);
    std::unordered_map<std::uint32_t, int> seen;
    int a = 0;
    int b = 0;
    for (int i = 0; b == 0; ++i)
        if (const auto [at, added] = seen.emplace(hash(name(i)) >> 32, i); !added) {
            a = at->second;
            b = i;
        }
    ASSERT_EQ(hash(name(a)) >> 32, hash(name(b)) >> 32);
    const table both({name(a) + " | ma\n" + name(b) + " | mb\n"}, seed);
    EXPECT_EQ(both.modules(name(a)), std::vector<std::string>{"ma"});
    EXPECT_EQ(both.modules(name(b)), std::vector<std::string>{"mb"});
    EXPECT_TRUE(table({name(a) + " | ma\n"}, seed).modules(name(b)).empty());
    EXPECT_TRUE(table({name(b) + " | mb\n"}, seed).modules(name(a)).empty());
}

// Lookups of keys in no list end, whatever the index's size: an index that
// filled up, or a probe that skipped slots, would search for ever.
TEST(maptable, unknownkeysatsizeboundaries)
{
    for (const std::size_t n : {12, 13, 24, 25, 48}) {
        std::string list;
        for (std::size_t i = 0; i < n; ++i)
            list += "card " + std::to_string(i) + " | m\n";
        const table tb({list});
        for (int i = 0; i < 1000; ++i)
            EXPECT_TRUE(tb.modules("other " + std::to_string(i)).empty()) << n << " names";
        EXPECT_EQ(tb.modules("card " + std::to_string(n - 1)), std::vector<std::string>{"m"}) << n << " names";
    }
}

TEST(maptable, indexsize)
{
    // A power of two from 16, at most three quarters full.
    for (const std::size_t runs : {0, 1, 12, 13, 24, 25, 96, 97, 100000}) {
        const std::size_t n = indexsize::of(runs);
        EXPECT_EQ(n & (n - 1), 0U) << runs;
        EXPECT_GE(n, 16U) << runs;
        EXPECT_LE(4 * runs, 3 * n) << runs;
        EXPECT_TRUE(n == 16 || 4 * runs > 3 * (n / 2)) << runs << " runs take " << n << " slots, more than needed";
    }
}

TEST(maptable, unknownkeysamongfullslots)
{
    // An index three quarters full, with a name in every other slot and the
    // rest in some of the slots between: a probe that stepped by two from
    // one of those slots would never meet a free one.
    constexpr std::uint64_t seed = 20261212;
    const hasher hash(seed);
    for (const std::size_t size : {16, 32, 64}) {
        std::vector<int> home(size, -1);
        std::size_t names = 0;
        std::size_t odd = 0;
        std::string list;
        for (int i = 0; names < 3 * size / 4; ++i) {
            const std::string name = "card " + std::to_string(i);
            const std::size_t slot = hash(name) >> 32 & (size - 1);
            if (home[slot] >= 0 || (slot % 2 == 1 && odd == size / 4))
                continue;
            home[slot] = i;
            odd += slot % 2;
            ++names;
            list += name + " | m\n";
        }
        ASSERT_EQ(indexsize::of(names), size) << "the index no longer takes three quarters of its slots";
        const table tb({list}, seed);
        for (int i = 0; i < 1000; ++i)
            EXPECT_TRUE(tb.modules("other " + std::to_string(i)).empty()) << size << " slots";
    }
}

// Lines whose names are long and whose modules are many give their records
// whatever their shape. (That loading them takes work linear in their
// bytes is checked on the program, by its instructions.)
struct shapecase {
    const char* what;
    std::string list;
    std::vector<std::pair<std::string, std::size_t>> modules;  // of each name
};

const std::string longname(20000, 'n');

class shapes : public testing::TestWithParam<shapecase> {};

TEST_P(shapes, records)
{
    const shapecase& c = GetParam();
    const table tb({c.list});
    for (const auto& [name, count] : c.modules)
        EXPECT_EQ(tb.modules(name).size(), count);
}

using rows::PrintTo;

INSTANTIATE_TEST_SUITE_P(
    all, shapes,
    testing::Values(
        shapecase{"a long name with many modules", longname + " |" + repeat(" m", 2000), {{longname, 2000}}},
        shapecase{"a long name with many empty modules", longname + " | " + repeat("\"\" ", 2000), {{longname, 2000}}},
        shapecase{"long names with many modules each",
                  repeat(longname + "x |" + repeat(" m", 200) + "\n" + longname + "y |" + repeat(" m", 200) + "\n", 5),
                  {{longname + "x", 1000}, {longname + "y", 1000}}},
        shapecase{"one long name on many lines", repeat(longname + " | m\n", 50), {{longname, 50}}}),
    rowname());

}  // namespace
