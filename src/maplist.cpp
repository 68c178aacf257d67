#include "maplist.h"

#include "scan.h"

#include <array>

namespace {

// Adds one record for each module of a trimmed module list. Single blanks
// separate modules; double quotes enclose one that holds blanks, and text
// right before an opening quote is dropped. Blanks that only separate
// modules make no record; an empty quoted module does.
void addmodules(maptable& t, std::string_view name, std::string_view list)
{
    bool first = true;
    const auto add = [&](std::string_view module) {
        if (first)
            t.add(name, module);
        else
            t.addsame(module);
        first = false;
    };
    // The text from a up to b.
    const auto part = [&](std::size_t a, std::size_t b) { return std::string_view(list.data() + a, b - a); };
    // (the bytes that end a module, by a table: fewer instructions than
    // comparisons)
    static constexpr std::array<bool, 256> ends = [] {
        std::array<bool, 256> is{};
        is[' '] = is['"'] = true;
        return is;
    }();
    std::size_t n = 0;
    while (n < list.size()) {
        std::size_t p = n;
        while (p < list.size() && !ends[static_cast<unsigned char>(list[p])])
            ++p;
        if (p == list.size())
            break;
        const bool quoted = list[p] == '"';
        if (quoted) {
            n = p + 1;
            p = list.find('"', n);
            if (p == std::string_view::npos)
                break;  // an unclosed quote takes the rest of the list
        }
        const std::string_view module = trim(part(n, p));
        if (quoted || !module.empty())
            add(module);
        n = p + 1;
    }
    if (n < list.size())
        add(trim(part(n, list.size())));
}

}  // namespace

void readmap(maptable& t, std::size_t from, std::size_t to)
{
    const char* p = t.lists().data() + from;
    const char* end = t.lists().data() + to;
    while (p < end) {
        const char* nl = firstof({p, static_cast<std::size_t>(end - p)}, '\n');
        const char* eol = nl != nullptr ? nl : end;
        // The last bar separates; bars before it belong to the name.
        const std::string_view line(p, static_cast<std::size_t>(eol - p));
        const std::size_t bar = lastof(line, '|');
        if (bar != std::string_view::npos)
            addmodules(t, trim({p, bar}), trim({p + bar + 1, line.size() - bar - 1}));
        p = eol == end ? end : eol + 1;
    }
}
