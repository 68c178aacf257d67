// Buffered output to a descriptor, every write checked. The buffer grows with
// the output.
#pragma once

#include "memory.h"
#include "scan.h"

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies the n bytes at q to p, w <= n <= 2w, as their first w bytes and
// their last w, which may overlap; p's bytes are apart from q's.
template <std::size_t w> void copyends(char* p, const char* q, std::size_t n)
{
    std::memcpy(p, q, w);
    std::memcpy(p + n - w, q + n - w, w);
}

// The longest piece copyto copies without a call: a line's head too where the
// C library's copy is slow on short pieces, only a module or a line's end
// where it is quick, whose call then costs less.
inline constexpr std::size_t shortcopy = scan::quicklibrary ? 16 : 128;

// Copies s to p, and gives the end of the copy: pieces of up to most bytes
// without a call, as words that may overlap, or under 4 bytes as bytes. (The
// steps past most are left out, so that its callers stay small enough to be
// inlined.)
template <std::size_t most = shortcopy> inline char* copyto(char* p, std::string_view s)
{
    static_assert(most >= 16 && most <= 128);
    const char* q = s.data();
    const std::size_t n = s.size();
    if (n > most) {
        std::memcpy(p, q, n);
    } else if (most > 64 && n > 64) {
        copyends<most <= 64 ? 8 : 64>(p, q, n);
    } else if (most > 32 && n > 32) {
        copyends<most <= 32 ? 8 : 32>(p, q, n);
    } else if (n > 16) {
        copyends<16>(p, q, n);
    } else if (n >= 8) {
        copyends<8>(p, q, n);
    } else if (n >= 4) {
        copyends<4>(p, q, n);
    } else if (n > 0) {
        const char a = q[0];
        const char b = q[n / 2];
        const char c = q[n - 1];
        p[0] = a;
        p[n / 2] = b;
        p[n - 1] = c;
    }
    return p + n;
}

class writer {
public:
    // Writes to fd, which close closes, from a buffer in mem.
    writer(int fd, arena& mem);

    // Output that cannot be written ends the run.
    void put(std::string_view s)
    {
        if (s.size() > buf.capacity() - len) {
            overflow(s);
            return;
        }
        std::memcpy(buf.data() + len, s.data(), s.size());
        len += s.size();
    }

    // Room for n more bytes at the end of the buffer, which is written
    // first where they do not fit; nullptr where they would not fit it even
    // then. The caller puts the n bytes there, then calls wrote(n): a line
    // put in pieces so takes one check for room.
    char* room(std::size_t n)
    {
        if (n <= buf.capacity() - len)
            return buf.data() + len;
        return makeroom(n);
    }
    void wrote(std::size_t n) { len += n; }

    // Writes all output and closes the descriptor, which is where some file
    // systems report a failed write. A descriptor that is not open is no
    // failure when nothing was written to it.
    void close();

private:
    void flush();
    void overflow(std::string_view s);
    char* makeroom(std::size_t n);
    void grow();

    int fd;
    bigarray<char> buf;  // its room is the buffer, of which output fills the first len bytes
    std::size_t len = 0;
    std::size_t total = 0;  // bytes written
};
