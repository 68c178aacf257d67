#include "maptable.h"

maptable::maptable(arena& mem, std::uint64_t seed) : mem(mem), hash(seed), all(mem), runs(mem), records(mem), tags(mem)
{
}

void maptable::newrun(std::string_view name)
{
    if (runs.empty()) {
        runs.push_back({});
        tags.push_back(0);
    }
    runs.push_back({static_cast<std::uint32_t>(name.data() - all.data()), static_cast<std::uint32_t>(name.size()), none,
                    static_cast<std::uint32_t>(records.size()), 0});
    tags.push_back(static_cast<std::uint32_t>(hash(name) >> 32));
}

std::size_t maptable::slotsfor(std::size_t runs)
{
    std::size_t size = 16;
    while (size / 4 * 3 < runs)
        size *= 2;
    return size;
}

void maptable::index()
{
    const std::size_t n = runs.empty() ? 0 : runs.size() - 1;
    slotsize = slotsfor(n);
    slots = takearray<slot>(mem, slotsize);
    const std::size_t mask = slotsize - 1;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint32_t tag = tags[i];
        const auto id = static_cast<runno>(i);
        for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
            slot& s = slots[at];
            if (s.first == none) {
                s = {tag, id, id};
                break;
            }
            if (s.tag == tag && scan::same(name(s.first), name(id))) {
                runs[s.last].next = id;
                s.last = id;
                break;
            }
        }
    }
    arena::discard(tags.data(), tags.capacity() * sizeof(std::uint32_t));
}
