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

// Room in out for what is known to come, and the byte more that shows the
// end. Where no size shows it, room up to the limit where the system lends
// the address space, so that a pipe's bytes are read in place, never
// copied; else room that grows by half and 64 KiB at a time.
void roomtoread(text& out, bool sized, std::uintmax_t coming, std::uintmax_t limit)
{
    const std::uintmax_t largest = std::min<std::uintmax_t>(limit + 1, PTRDIFF_MAX);
    if (!sized)
        out.guess(static_cast<std::size_t>(largest));
    if (out.size() < out.capacity())
        return;
    const std::uintmax_t needed = out.size() + coming + 1;
    const std::uintmax_t grown = out.size() + out.size() / 2 + 65536;
    const std::uintmax_t wanted = std::min(std::max(needed, grown), largest);
    out.reserve(static_cast<std::size_t>(std::max<std::uintmax_t>(wanted, out.size() + 1)));  // never none
}

}  // namespace

// Reads until the end of the list, or until what the lists hold passes the
// limit.
bool readall(int fd, text& out, std::uintmax_t size, std::uintmax_t later, std::uintmax_t limit)
{
    const std::size_t start = out.size();
    for (;;) {
        const std::uintmax_t done = out.size() - start;
        // Past the size it showed, a file goes on as a pipe does.
        const bool sized = size != unknownsize && done <= size;
        // The bytes still to come, of this list and those after it, as far
        // as sizes show.
        const std::uintmax_t coming = (sized ? size - done : 0) + later;
        if (out.size() + coming > limit)
            fail(message::nomemory);
        if (out.size() == out.capacity())
            roomtoread(out, sized, coming, limit);
        // A byte past the limit at most, and never none: a read into no
        // room would pass for the end of the list.
        const std::uintmax_t room =
            std::min<std::uintmax_t>(out.capacity() - out.size(), limit + 1 - out.size() - later);
        const long got = readfd(fd, out.data() + out.size(), static_cast<std::size_t>(room));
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
