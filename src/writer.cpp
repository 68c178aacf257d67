#include "writer.h"

#include "failure.h"
#include "fdio.h"

#include <cerrno>
#include <unistd.h>

namespace {

// The buffer grows to this size at the most.
constexpr std::size_t largest = std::size_t{512} * 1024;

void writeall(int fd, std::string_view s)
{
    if (!writefd(fd, s))
        syserror(message::cantwrite);
}

}  // namespace

writer::writer(int fd, arena& mem) : fd(fd), buf(mem)
{
    buf.reserve(iosize);
}

void writer::flush()
{
    if (len > 0)
        writeall(fd, {buf.data(), len});
    total += len;
    len = 0;
}

void writer::close()
{
    flush();
    // A descriptor that was never open fails only output that was to go
    // through it: with nothing written, there was nothing to lose.
    if (::close(fd) != 0 && !(errno == EBADF && total == 0))
        syserror(message::cantwrite);
}

// The buffer starts small, so that a table of real size touches little
// fresh memory, and doubles whenever the output written reaches sixteen
// times its size, so that a large output takes few system calls. It is
// empty here: nothing is copied.
void writer::grow()
{
    if (buf.capacity() < largest && total >= 16 * buf.capacity())
        buf.reserve(2 * buf.capacity());
}

// s does not fit behind what the buffer holds.
void writer::overflow(std::string_view s)
{
    flush();
    grow();
    if (s.size() >= buf.capacity()) {
        writeall(fd, s);
        total += s.size();
        return;
    }
    std::memcpy(buf.data(), s.data(), s.size());
    len = s.size();
}

// n bytes do not fit behind what the buffer holds.
char* writer::makeroom(std::size_t n)
{
    flush();
    grow();
    return n <= buf.capacity() ? buf.data() : nullptr;
}
