#include "linereader.h"

#include "failure.h"
#include "fdio.h"
#include "scan.h"

#include <cstring>

linereader::linereader(int fd, arena& mem, std::size_t bufsize)
    : mem(mem), fd(fd), size(bufsize > 0 ? bufsize : 1), buf(static_cast<char*>(mem.take(size)))
{
}

bool linereader::advance()
{
    for (;;) {
        const char* nl = firstof({buf + scan, end - scan}, '\n');
        if (nl != nullptr) {
            from = mid;
            mid = to;
            to = scan = static_cast<std::size_t>(nl + 1 - buf);
            return true;
        }
        scan = end;  // a long line is searched once, not once per read
        if (eof) {
            from = mid;
            if (to == end)
                return false;
            mid = to;
            to = end;
            return true;
        }
        fill();
    }
}

// Reads more, first moving next and what follows it to the front: cur is no
// longer needed once the line after next is being looked for.
void linereader::fill()
{
    if (mid > 0) {
        std::memmove(buf, buf + mid, end - mid);
        to -= mid;
        scan -= mid;
        end -= mid;
        from = mid = 0;
    }
    if (end == size) {  // next and the line after it fill the buffer
        // (no wrap: size is at most what take gives, PTRDIFF_MAX)
        auto* more = static_cast<char*>(mem.take(2 * size));
        std::memcpy(more, buf, end);
        arena::discard(buf, size);
        buf = more;
        size *= 2;
    }
    const long got = readfd(fd, buf + end, size - end);
    if (got < 0)
        syserror(message::cantread);
    eof = got == 0;
    end += static_cast<std::size_t>(got);
}
