// Arbitrary bytes as a mapping list. The records must be those of a plain,
// byte by byte reading of the rules, and every lookup must give exactly the
// records of its name, in order.
#include "maplist.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The records of a list, read one byte at a time: each line's last bar
// splits it into a name and its modules. Outside quotes a blank ends a
// module (none if it is empty) and a double quote drops the text before it
// and opens a quoted module, which its closing quote ends even if empty. A
// module still open at the end of the module list is kept.
std::vector<std::pair<std::string_view, std::string_view>> records(std::string_view list)
{
    std::vector<std::pair<std::string_view, std::string_view>> r;
    while (!list.empty()) {
        const std::size_t nl = list.find('\n');
        const std::string_view line = list.substr(0, nl);
        list = nl == std::string_view::npos ? std::string_view() : list.substr(nl + 1);
        const std::size_t bar = line.rfind('|');
        if (bar == std::string_view::npos)
            continue;
        const std::string_view name = trim(line.substr(0, bar));
        const std::string_view mods = trim(line.substr(bar + 1));
        bool quoted = false;
        std::size_t start = 0;  // of the module being read
        for (std::size_t i = 0; i < mods.size(); ++i) {
            const std::string_view module = trim(mods.substr(start, i - start));
            if (quoted && mods[i] == '"') {
                r.emplace_back(name, module);
                quoted = false;
            } else if (!quoted && mods[i] == '"') {
                quoted = true;
            } else if (!quoted && mods[i] == ' ') {
                if (!module.empty())
                    r.emplace_back(name, module);
            } else {
                continue;
            }
            start = i + 1;
        }
        if (start < mods.size())
            r.emplace_back(name, trim(mods.substr(start)));
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    maptable t;
    readmap(t, list);
    readmap(t, list);  // a second list gives the same records again, and grows the index

    std::vector<std::pair<std::string_view, std::string_view>> map;
    eachrecord(t, [&](std::string_view name, std::string_view module) { map.emplace_back(name, module); });
    const std::size_t n = map.size();
    const auto want = records(list);
    check(n == 2 * want.size());
    for (std::size_t i = 0; i < n; ++i)
        check(map[i] == want[i % want.size()]);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [name, module] = map[i];
        check(trim(name) == name && trim(module) == module);
        check(name.find('\n') == std::string_view::npos && module.find('\n') == std::string_view::npos);
        check(list.find(name) != std::string_view::npos && list.find(module) != std::string_view::npos);
    }
    // Walking from the first pair of a name meets every pair of that name
    // and no other, in load order.
    for (maptable::recno i = 1; i <= t.count(); ++i) {
        maptable::recno want = 1;
        while (t.name(want) != t.name(i))
            ++want;
        if (want != i)
            continue;
        for (maptable::recno j = t.find(t.name(i)); j != maptable::none; j = t.nextof(j)) {
            check(j == want);
            do
                ++want;
            while (want <= t.count() && t.name(want) != t.name(i));
        }
        check(want == t.count() + 1);
    }
    return 0;
}
