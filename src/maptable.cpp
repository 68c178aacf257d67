/*
 * Builds the table's name index: newrun records each new name's run and keeps its hash in next,
 * and index, called once after all records, sizes the open-addressed slots and links the runs of
 * one name into chains that find probes for.
 */
#include "maptable.h"

maptable::maptable(arena& mem, std::uint64_t seed) : mem(mem), hash(seed), all(mem), runs(mem), records(mem) {}

void maptable::newrun(std::string_view name)
{
    // Run 0 is the placeholder for none, so the first real run gets number 1.
    if (runs.empty())
        runs.push_back({});
    runs.push_back({static_cast<std::uint32_t>(name.data() - all.data()), static_cast<std::uint32_t>(name.size()),
                    static_cast<std::uint32_t>(hash(name) >> 32), static_cast<std::uint32_t>(records.size())});
}

std::size_t maptable::slotsfor(std::size_t runs)
{
    std::size_t size = 16;
    // Example: 13 runs do not fit in 12 usable slots, so 16 doubles to 32, where 24 may be used;
    // the free quarter lets every probe reach an empty slot.
    while (size / 4 * 3 < runs)
        size *= 2;
    return size;
}

void maptable::index()
{
    const std::size_t n = runs.empty() ? 0 : runs.size() - 1;
    runs.push_back({0, 0, none, static_cast<std::uint32_t>(records.size())});  // where the last run's records end
    slotsize = slotsfor(n);
    slots = takearray<runno>(mem, slotsize);
    const std::size_t mask = slotsize - 1;
    // The last run first, each to the front of its chain: in load order without a slot keeping the chain's end.
    for (std::size_t i = n; i > 0; --i) {
        run& r = runs[i];
        const auto id = static_cast<runno>(i);
        // Here r.next still holds the hash; probing stops at a free slot or at a later run of the
        // same name, which this run then precedes in its chain.
        for (std::size_t at = r.next & mask;; at = (at + 1) & mask) {
            if (slots[at] == none || scan::samename(name(slots[at]), name(id))) {
                r.next = slots[at];
                slots[at] = id;
                break;
            }
        }
    }
}

maptable::runno maptable::find(std::string_view key) const
{
    const std::size_t mask = slotsize - 1;
    for (std::size_t i = (hash(key) >> 32) & mask;; i = (i + 1) & mask)
        if (slots[i] == none || scan::samename(name(slots[i]), key))
            return slots[i];
}
