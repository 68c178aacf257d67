// Start-up's reading of the mapping lists: each read whole, once, into the
// table.
#pragma once

#include "maptable.h"
#include "text.h"

// Reads everything from fd into out; false on a read error (errno set).
// Throws std::bad_alloc when there is more than memory can hold.
bool readall(int fd, text& out);

// Reads map-scsi.lst, map-eth.lst and map-video.lst of the working folder
// into the table, in that order, and indexes it. Throws failure with the
// message of the first list that cannot be opened or read.
void loadlists(maptable& table);
