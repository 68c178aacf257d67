// Arbitrary bytes as a mapping list, read twice, as two lists. Every lookup
// must give exactly the records of its name that a plain, byte by byte
// reading of the rules gives, in order; and a name that reading gives no
// record, none.
#include "maplist.h"
#include "reference.h"
#include "table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const table tb({list, list});
    const auto want = records(list);
    // The names to look up: those of the records, and those a line would
    // give if read wrongly.
    std::vector<std::string_view> names;
    for (const auto& [name, module] : want)
        names.push_back(name);
    for (std::string_view rest = list; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        names.push_back(trim(line.substr(0, line.rfind('|'))));
        names.push_back(trim(line));
    }
    for (const std::string_view name : names) {
        std::vector<std::string> once;
        for (const auto& [n, module] : want)
            if (n == name)
                once.emplace_back(module);
        std::vector<std::string> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        check(tb.modules(name) == twice);
    }
    return 0;
}
