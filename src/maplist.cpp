#include "maplist.h"

#include <cstring>

void readmap(maptable& t, std::size_t from)
{
    const text& s = t.lists();
    const char* p = s.data() + from;
    const char* end = s.data() + s.size();
    while (p < end) {
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* eol = nl != nullptr ? nl : end;
        // The last bar separates; bars before it belong to the name. A line
        // with nothing after its bar has no modules, and is no pair.
        const auto* bar = static_cast<const char*>(::memrchr(p, '|', static_cast<std::size_t>(eol - p)));
        if (bar != nullptr && !trim({bar + 1, static_cast<std::size_t>(eol - bar - 1)}).empty())
            t.add(trim({p, static_cast<std::size_t>(bar - p)}));
        p = eol == end ? end : eol + 1;
    }
    t.index();
}

void readmap(maptable& t, std::string_view list)
{
    text& s = t.lists();
    const std::size_t from = s.size();
    s.append(list.data(), list.size());
    s.push_back('\n');
    readmap(t, from);
}
