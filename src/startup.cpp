#include "startup.h"

#include "failure.h"
#include "fdio.h"
#include "maplist.h"

#include <cstdint>
#include <fcntl.h>
#include <iterator>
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

}  // namespace

bool readall(int fd, text& out)
{
    // A regular file is read in one go; the byte more shows its end.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && static_cast<std::uintmax_t>(st.st_size) >= PTRDIFF_MAX - out.size())
        fail(message::nomemory);  // more than this machine can address
    const std::size_t start = out.size();
    out.reserve(start + (regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536));
    for (;;) {
        if (out.size() == out.capacity())
            out.reserve(2 * out.capacity());
        const long got = readfd(fd, out.data() + out.size(), out.capacity() - out.size());
        if (got < 0) {
            out.resize(start);
            return false;
        }
        if (got == 0)
            return true;
        out.resize(out.size() + static_cast<std::size_t>(got));
    }
}

// All are opened before any is read, so a missing one stops the run before
// anything is read or written; each is read whole, once, so what happens to
// the files afterwards cannot change the run. They are read one after the
// other into the table's text, with room for them all taken at once.
void loadlists(maptable& table)
{
    constexpr std::size_t n = std::size(lists);
    int fds[n];
    std::size_t bytes = n + 1;  // a newline after each, and the byte more
    for (std::size_t i = 0; i < n; ++i) {
        fds[i] = ::open(lists[i].file, O_RDONLY | O_CLOEXEC);
        if (fds[i] < 0)
            fail(lists[i].message);
        struct stat st {};
        if (::fstat(fds[i], &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uintmax_t>(st.st_size) < PTRDIFF_MAX / 4)
            bytes += static_cast<std::size_t>(st.st_size);
    }
    text& all = table.lists();
    all.reserve(bytes);
    for (std::size_t i = 0; i < n; ++i) {
        if (!readall(fds[i], all))
            fail(lists[i].message);
        all.push_back('\n');
        // Closed at once: a list opened on a closed standard descriptor must
        // not pass for standard input or output.
        ::close(fds[i]);
    }
    readmap(table, 0);
}
