// Plain calls on file descriptors, each checked.
#pragma once

#include <cstddef>
#include <string_view>

// The size of the line reader's and the writer's buffers at first: a pipe's
// buffer, which a read or a write then fills at a time.
inline constexpr std::size_t iosize = 65536;

// Reads up to n bytes, again when a signal interrupts the call; the count,
// 0 at the end of the input, -1 on an error (errno set).
long readfd(int fd, char* buf, std::size_t n);

// Writes all of s; false on an error (errno set).
bool writefd(int fd, std::string_view s);

// True when out is the very file that in reads and in has bytes left to
// read: whatever the program wrote would land where it still reads, or be
// read back as input. Where that cannot be told, the run ends with "Cant
// read input" or "Cant write output" and the system's text; a closed out
// is no such file.
bool inputisoutput(int in, int out);
