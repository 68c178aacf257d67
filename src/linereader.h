// Lines of any length from a descriptor, held two at a time: the current
// line and the one after it.
#pragma once

#include "memory.h"

#include <cstddef>
#include <string_view>

class linereader {
public:
    // Its buffer comes from mem, and bufsize is where it starts (tests give
    // small ones). It holds the next line and the one after it, and grows
    // when those two do not fit it together: two lines of 40 KiB grow a
    // buffer of 64 KiB.
    linereader(int fd, arena& mem, std::size_t bufsize = 65536);
    linereader(const linereader&) = delete;
    linereader& operator=(const linereader&) = delete;

    // Moves on by a line: next becomes cur, and the line after it next.
    // False at the end of the input; cur is then empty, and next still the
    // last line. Input that cannot be read ends the run.
    bool advance();

    // Each line with its newline; the last line of the input may lack it.
    std::string_view cur() const { return {buf + from, mid - from}; }
    std::string_view next() const { return {buf + mid, to - mid}; }

private:
    void fill();

    arena& mem;
    int fd;
    std::size_t size;
    char* buf;
    std::size_t from = 0;  // cur is [from, mid), next is [mid, to)
    std::size_t mid = 0;
    std::size_t to = 0;
    std::size_t scan = 0;  // where the search for the end of the line after next goes on
    std::size_t end = 0;   // of what was read
    bool eof = false;
};
