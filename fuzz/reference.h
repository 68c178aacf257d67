// A plain reading of the list rules, byte by byte, that the fuzz targets
// check the program against.
#pragma once

#include "maplist.h"

#include <string_view>
#include <utility>
#include <vector>

// The records of a list, read one byte at a time: each line's last bar
// splits it into a name and its modules. Outside quotes a blank ends a
// module (none if it is empty) and a double quote drops the text before it
// and opens a quoted module, which its closing quote ends even if empty. A
// module still open at the end of the module list is kept.
inline std::vector<std::pair<std::string_view, std::string_view>> records(std::string_view list)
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
