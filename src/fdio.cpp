#include "fdio.h"

#include "failure.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

long readfd(int fd, char* buf, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd, buf, n);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

bool writefd(int fd, std::string_view s)
{
    while (!s.empty()) {
        const ssize_t put = ::write(fd, s.data(), s.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;  // a write of nothing, made again, would loop for ever
            return false;
        }
        s.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool inputisoutput(int in, int out)
{
    // A check that cannot be made fails the run: passed, it could let the
    // program read its own output.
    struct stat i {};
    if (::fstat(in, &i) != 0)
        syserror(message::cantread);
    if (!S_ISREG(i.st_mode))
        return false;
    struct stat o {};
    if (::fstat(out, &o) != 0) {
        // A closed output is no file the input could be; writing to it fails
        // in turn, and with nothing to write, nothing is lost.
        if (errno == EBADF)
            return false;
        syserror(message::cantwrite);
    }
    if (i.st_dev != o.st_dev || i.st_ino != o.st_ino)
        return false;
    // Output below the input's end overwrites input not yet read, and
    // output from there on is read back: only an input already read to its
    // end is safe. The shell's >f empties f, so that is the case there.
    const off_t at = ::lseek(in, 0, SEEK_CUR);
    if (at < 0)
        syserror(message::cantread);
    return at < i.st_size;
}
