#include "linereader.h"

#include "failure.h"
#include "fdio.h"
#include "scan.h"

#include <cstring>

linereader::linereader(int fd, arena& mem) : fd(fd), buf(mem)
{
    buf.reserve(iosize);
}

bool linereader::advance()
{
    for (;;) {
        const char* nl = firstof({buf.data() + scan, buf.size() - scan}, '\n');
        if (nl != nullptr) {
            from = mid;
            mid = to;
            to = scan = static_cast<std::size_t>(nl + 1 - buf.data());
            return true;
        }
        scan = buf.size();  // a long line is searched once, not once per read
        if (eof) {
            from = mid;
            if (to == buf.size())
                return false;
            mid = to;
            to = buf.size();
            return true;
        }
        fill();
    }
}

// Reads more, first moving next and what follows it to the front: cur is no
// longer needed once the line after next is being looked for. The buffer
// doubles when next and the line after it fill it.
void linereader::fill()
{
    if (mid > 0) {
        std::memmove(buf.data(), buf.data() + mid, buf.size() - mid);
        buf.resize(buf.size() - mid);
        to -= mid;
        scan -= mid;
        from = mid = 0;
    }
    if (buf.size() == buf.capacity())
        buf.reserve(2 * buf.capacity());
    const long got = readfd(fd, buf.data() + buf.size(), buf.capacity() - buf.size());
    if (got < 0)
        syserror(message::cantread);
    eof = got == 0;
    buf.resize(buf.size() + static_cast<std::size_t>(got));
}
