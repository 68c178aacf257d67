// Start-up's reading of the mapping lists: each read whole, once, into the
// table.
#pragma once

#include "maptable.h"
#include "text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

// The most the three lists may hold together: 4 GiB, since a record's
// offsets into their text are 32 bits; on a 32-bit system 1.5 GiB, three
// quarters of the largest block it can address, so that their text, in one
// block, leaves room for the records made of it.
inline constexpr std::uintmax_t listlimit =
    std::min(std::uintmax_t{1} << 32, (static_cast<std::uintmax_t>(PTRDIFF_MAX) + 1) / 4 * 3);

// The size of a list read from a pipe or a device, which no size shows.
inline constexpr std::uintmax_t unknownsize = UINTMAX_MAX;

// Appends everything read from fd to out; false on a read error (errno set),
// with out as it was. size is what fd holds, as a regular file's size
// shows, or unknownsize; later is what is to be appended after it, as far as
// sizes show: room for both is made at once. out may hold limit bytes at
// most, later included: past that the run ends with "Cant allocate
// memory", before anything is read where the sizes show it, else as soon as
// a read passes it, and no read goes more than a byte past it.
bool readall(int fd, text& out, std::uintmax_t size, std::uintmax_t later, std::uintmax_t limit);

// Adds the records of the lists that the table's text holds one after the
// other, list i ending at ends[i], and indexes the table.
void addlists(maptable& table, std::span<const std::size_t> ends);

// Reads map-scsi.lst, map-eth.lst and map-video.lst of the working folder
// into the table, in that order, and indexes it. All three are opened
// before any is read: the first that cannot be opened, in that order, ends
// the run with its message, and only then the first that cannot be read.
// Where their sizes are known, as those of regular files, they are checked
// against the limit before any is read.
void loadlists(maptable& table);
