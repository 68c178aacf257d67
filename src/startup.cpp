#include "startup.h"

#include "failure.h"
#include "fdio.h"
#include "maplist.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct list {
    const char* file;
    const char* message;  // when it cannot be opened or read
};

constexpr list lists[] = {
    {"map-scsi.lst", message::noscsi},
    {"map-eth.lst", message::noeth},
    {"map-video.lst", message::novideo},
};
constexpr std::size_t count = sizeof lists / sizeof lists[0];

}  // namespace

bool readall(int fd, text& out, std::uintmax_t size, std::uintmax_t later, std::uintmax_t limit)
{
    const std::size_t start = out.size();
    for (;;) {
        const std::uintmax_t read = out.size() - start;
        // Past the size it showed, a file goes on as a pipe does.
        const bool sized = size != unknownsize && read <= size;
        // What is to come, as far as sizes show.
        const std::uintmax_t coming = (sized ? size - read : 0) + later;
        // The lists' one check of their size.
        if (out.size() + coming > limit)
            fail(message::nomemory);
        if (out.size() == out.capacity()) {
            // Where no size shows what comes, room up to the limit, where the
            // system lends the address space: what comes is read in place,
            // never copied as its room grows, and a list that never ends
            // takes no more memory than the limit.
            if (!sized)
                out.guess(static_cast<std::size_t>(std::min<std::uintmax_t>(limit + 1, PTRDIFF_MAX)));
            // Else room for what is known to come and the byte more that
            // shows the end, or room that grows with what came; never less
            // than a byte more, since a read into no room would pass for
            // the end of the list.
            if (out.size() == out.capacity()) {
                const std::uintmax_t known = out.size() + coming + 1;
                const std::uintmax_t grown = out.size() + out.size() / 2 + 65536;
                const std::uintmax_t room = std::min({std::max(known, grown), limit + 1, std::uintmax_t{PTRDIFF_MAX}});
                out.reserve(static_cast<std::size_t>(std::max<std::uintmax_t>(room, out.size() + 1)));
            }
        }
        const std::uintmax_t most =
            std::min<std::uintmax_t>(out.capacity() - out.size(), limit + 1 - out.size() - later);
        const long got = readfd(fd, out.data() + out.size(), static_cast<std::size_t>(most));
        if (got < 0) {
            out.resize(start);
            return false;
        }
        if (got == 0)
            return true;
        out.resize(out.size() + static_cast<std::size_t>(got));
    }
}

void addlists(maptable& table, std::span<const std::size_t> ends)
{
    table.guessroom(table.lists().size());
    std::size_t from = 0;
    for (const std::size_t to : ends) {
        readmap(table, from, to);
        from = to;
    }
    table.index();
}

// Each list is read whole, once, so what happens to the files afterwards
// cannot change the run. They are read one after the other into the
// table's text, with room for them all taken at once.
void loadlists(maptable& table)
{
    int fds[count];
    std::uintmax_t sizes[count];
    for (std::size_t i = 0; i < count; ++i) {
        fds[i] = ::open(lists[i].file, O_RDONLY | O_CLOEXEC);
        if (fds[i] < 0)
            fail(lists[i].message);
        // A list whose size cannot be told cannot be checked against the
        // limit before it is read: it is refused as one that cannot be read.
        struct stat st {};
        if (::fstat(fds[i], &st) != 0)
            fail(lists[i].message);
        sizes[i] = S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : unknownsize;
    }
    text& all = table.lists();
    std::size_t ends[count] = {};
    for (std::size_t i = 0; i < count; ++i) {
        // (no more than the limit and a byte, so that the sum cannot wrap)
        std::uintmax_t later = 0;
        for (std::size_t j = i + 1; j < count; ++j)
            if (sizes[j] != unknownsize)
                later = std::min(later + sizes[j], listlimit + 1);
        if (!readall(fds[i], all, sizes[i], later, listlimit))
            fail(lists[i].message);
        // Closed at once: a list opened on a closed standard descriptor must
        // not pass for standard input or output.
        ::close(fds[i]);
        ends[i] = all.size();
    }
    addlists(table, ends);
}
