// Lines of any length from a descriptor, two at a time: the current line
// and the one after it, the next.
#pragma once

#include "memory.h"

#include <cstddef>
#include <string_view>

class linereader {
public:
    // Reads fd, which stays open, into a buffer in mem.
    linereader(int fd, arena& mem);

    // Moves on by a line: next becomes cur, and the line after it next.
    // False at the end of the input; cur is then empty, and next still the
    // last line. Input that cannot be read ends the run.
    bool advance();

    // Each line with its newline; the last line of the input may lack it.
    std::string_view cur() const { return {buf.data() + from, mid - from}; }
    std::string_view next() const { return {buf.data() + mid, to - mid}; }

private:
    void fill();

    int fd;
    bigarray<char> buf;    // what was read and not yet passed
    std::size_t from = 0;  // cur is [from, mid), next is [mid, to)
    std::size_t mid = 0;
    std::size_t to = 0;
    std::size_t scan = 0;  // where the search for the end of the line after next goes on
    bool eof = false;
};
