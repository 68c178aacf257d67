// Buffered output to a descriptor, every write checked. The buffer grows with
// the output.
#pragma once

#include "memory.h"

#include <cstddef>
#include <cstring>
#include <string_view>

class writer {
public:
    // Its buffers come from mem, and bufsize is where the buffer starts
    // (tests give small ones); it grows with the output.
    writer(int fd, arena& mem, std::size_t bufsize = 65536);
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;

    // Output that cannot be written ends the run.
    void put(std::string_view s)
    {
        if (s.size() > size - len) {
            overflow(s);
            return;
        }
        std::memcpy(buf + len, s.data(), s.size());
        len += s.size();
    }

    // Writes all output put so far.
    void flush();
    // Writes all output and closes the descriptor, which is where some file
    // systems report a failed write. A descriptor that is not open is no
    // failure when nothing was written to it.
    void close();

private:
    void overflow(std::string_view s);

    arena& mem;
    int fd;
    std::size_t size;
    char* buf;
    std::size_t len = 0;
    std::size_t total = 0;  // bytes written
};
