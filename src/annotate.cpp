#include "annotate.h"

#include "linereader.h"
#include "maptable.h"
#include "scan.h"
#include "writer.h"

#include <string_view>

namespace {

constexpr std::string_view openingline = "struct pci_module_map scsi_pci_ids[] = {\n";
constexpr std::string_view closingline = "};\n";

// Writes cur with ", ( \"mapped\" )" inserted after its last closing
// parenthesis, at lastparen: as one piece where the output buffer holds it.
void putannotated(writer& out, std::string_view cur, std::size_t lastparen, std::string_view mapped)
{
    constexpr std::string_view open = ", ( \"";
    constexpr std::string_view close = "\" )";
    const std::size_t cut = lastparen + 1;
    const std::string_view head(cur.data(), cut);
    const std::string_view tail(cur.data() + cut, cur.size() - cut);
    const std::size_t n = cur.size() + open.size() + mapped.size() + close.size();
    char* p = out.room(n);
    if (p == nullptr) {
        out.put(head);
        out.put(open);
        out.put(mapped);
        out.put(close);
        out.put(tail);
        return;
    }
    p = copyto(p, head);
    p = copyto(p, open);
    p = copyto(p, mapped);
    p = copyto(p, close);
    copyto(p, tail);
    out.wrote(n);
}

// Writes an entry line once per record whose name is its key, the text
// between its first and its last double quote, or once as "UNKNOWN".
void putentry(writer& out, std::string_view cur, std::size_t firstquote, const maptable& t)
{
    const std::size_t lastquote = lastof(cur, '"');
    const std::size_t lastparen = lastof(cur, ')');
    // With one quote there is no key, and without a parenthesis no place for
    // the annotation: such a line goes out as it came.
    if (lastquote == firstquote || lastparen == std::string_view::npos) {
        out.put(cur);
        return;
    }
    const std::string_view key(cur.data() + firstquote + 1, lastquote - firstquote - 1);
    if (!t.each(key, [&](std::string_view module) { putannotated(out, cur, lastparen, module); }))
        putannotated(out, cur, lastparen, "UNKNOWN");
}

}  // namespace

void annotate(linereader& in, writer& out, const maptable& t)
{
    if (!in.advance())
        return;
    // A line is handled once the one after it is read. Up to the opening
    // line, lines go out as they came; the opening line holds no quote and
    // no trailing comma, so the entries' loop takes it from there.
    bool more = in.advance();
    for (; more && in.cur() != openingline; more = in.advance())
        out.put(in.cur());
    for (; more; more = in.advance()) {
        const std::string_view cur = in.cur();
        if (const char* firstquote = firstof(cur, '"')) {
            putentry(out, cur, static_cast<std::size_t>(firstquote - cur.data()), t);
            continue;
        }
        if (in.next() == closingline && cur.size() >= 2 && cur[cur.size() - 2] == ',') {
            // A line without a quote right before the closing line loses its
            // trailing comma; entry lines keep theirs. (cur ends in a
            // newline: a line follows it)
            out.put({cur.data(), cur.size() - 2});
            out.put("\n");
            continue;
        }
        out.put(cur);
    }
    // The last line goes out unchanged, whatever it holds.
    out.put(in.next());
}
