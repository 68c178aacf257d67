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
    if (regular && static_cast<std::uintmax_t>(st.st_size) >= PTRDIFF_MAX)
        fail(message::nomemory);  // more than this machine can address
    out.resize(regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    std::size_t len = 0;
    for (;;) {
        if (len == out.size())
            out.resize(2 * out.size());
        const long got = readfd(fd, out.data() + len, out.size() - len);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        len += static_cast<std::size_t>(got);
    }
    out.resize(len);
    return true;
}

// All are opened before any is read, so a missing one stops the run before
// anything is read or written; each is read whole, once, so what happens to
// the files afterwards cannot change the run.
void loadlists(maptable& table)
{
    constexpr std::size_t n = std::size(lists);
    int fds[n];
    for (std::size_t i = 0; i < n; ++i) {
        fds[i] = ::open(lists[i].file, O_RDONLY | O_CLOEXEC);
        if (fds[i] < 0)
            fail(lists[i].message);
    }
    text texts[n];
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!readall(fds[i], texts[i]))
            fail(lists[i].message);
        bytes += texts[i].size();
        // Closed at once: a list opened on a closed standard descriptor must
        // not pass for standard input or output.
        ::close(fds[i]);
    }
    table.makeroom(bytes);
    for (text& t : texts)
        readmap(table, std::move(t));
    table.index();
}
