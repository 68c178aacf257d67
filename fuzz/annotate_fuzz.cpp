// Arbitrary bytes split into three lists and a table, run through the filter
// in reads of a random size. The output must be what a plain, line by
// line reading of the rules gives, with lookups by walking every record
// that a plain reading of the lists gives.
#include "annotate.h"
#include "chunked.h"
#include "linereader.h"
#include "reference.h"
#include "table.h"
#include "writer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Must match the opening line in annotate.cpp byte for byte, or the two readings part ways on
// every input that holds it.
const std::string openingline = "struct pci_module_map scsi_pci_ids[] = {\n";

// A failed check aborts, which libFuzzer reports as a crash and saves the input.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Splits s into lines that keep their newlines; a last line without one is kept as it stands, and
// an empty s gives no lines.
std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> r;
    for (std::size_t p = 0; p < s.size();) {
        const std::size_t nl = s.find('\n', p);
        const std::size_t end = nl == std::string::npos ? s.size() : nl + 1;
        r.push_back(s.substr(p, end - p));
        p = end;
    }
    return r;
}

std::string expected(const std::string& in, const std::vector<std::pair<std::string_view, std::string_view>>& t)
{
    const std::vector<std::string> l = lines(in);
    std::string out;
    bool seen = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const std::string& cur = l[i];
        // The last line is copied unchanged whatever it holds, as annotate copies in.next() last.
        if (i + 1 == l.size()) {
            out += cur;
        } else if (cur == openingline) {
            seen = true;
            out += cur;
        } else if (seen && cur.find('"') != std::string::npos) {
            const std::size_t q = cur.find('"');
            const std::size_t e = cur.rfind('"');
            const std::size_t p = cur.rfind(')');
            // The key lies between the first and last quote; a single quote or no closing
            // parenthesis leaves the line as it came.
            if (q == e || p == std::string::npos) {
                out += cur;
                continue;
            }
            const std::string key = cur.substr(q + 1, e - q - 1);
            std::size_t copies = 0;
            for (const auto& [name, module] : t)
                if (name == key) {
                    // For {0x1, N_("Foo") },\n and module m, the last ')' closes N_, giving {0x1,
                    // N_("Foo"), ( "m" ) },\n. A name found in two records gives two lines.
                    out += cur.substr(0, p + 1) + ", ( \"" + std::string(module) + "\" )" + cur.substr(p + 1);
                    ++copies;
                }
            if (copies == 0)
                out += cur.substr(0, p + 1) + ", ( \"UNKNOWN\" )" + cur.substr(p + 1);
        } else if (seen && l[i + 1] == "};\n" && cur.size() >= 2 && cur.substr(cur.size() - 2) == ",\n") {
            out += cur.substr(0, cur.size() - 2) + "\n";
        } else {
            out += cur;
        }
    }
    return out;
}

std::string run(const std::string& in, const maptable& t, std::size_t readsize)
{
    const int fout = ::memfd_create("out", 0);
    check(fout >= 0);
    {
        const chunked fin(in, readsize);
        arena mem;
        linereader r(fin.fd(), mem);
        // The writer gets its own duplicate, so fout stays open for reading back.
        writer w(::dup(fout), mem);
        annotate(r, w, t);
        w.close();
    }
    // The offset at the end is the output's size; pread from 0 then reads all of it.
    std::string out(static_cast<std::size_t>(::lseek(fout, 0, SEEK_END)), '\0');
    check(::pread(fout, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()));
    ::close(fout);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider fdp(data, size);
    // Reads of 1 to 200 bytes split lines across reads at varying points.
    const std::size_t readsize = fdp.ConsumeIntegralInRange<std::size_t>(1, 200);
    std::string lists[3];
    for (std::string& list : lists)
        list = fdp.ConsumeRandomLengthString(400);
    // The table and the plain records come from the same three lists, in the same order.
    const table tb({lists[0], lists[1], lists[2]});
    // The records in load order, as a plain reading of the rules gives them.
    std::vector<std::pair<std::string_view, std::string_view>> all;
    for (const std::string& list : lists)
        for (const auto& r : records(list))
            all.push_back(r);
    const std::string in = fdp.ConsumeRemainingBytesAsString();

    const std::string out = run(in, tb.t, readsize);
    // Without the opening line, every line must go out unchanged.
    if (in.find(openingline) == std::string::npos)
        check(out == in);
    check(out == expected(in, all));
    return 0;
}
