// Start-up's reading of the mapping lists: each read whole, once, into the
// table.
#pragma once

#include "maptable.h"
#include "text.h"

// Appends everything read from fd to out; false on a read error (errno set),
// with out as it was. A file larger than memory can hold ends the run with
// "Cant allocate memory" before any of it is read.
bool readall(int fd, text& out);

// Reads map-scsi.lst, map-eth.lst and map-video.lst of the working folder
// into the table, in that order, and indexes it. The first list that cannot
// be opened or read ends the run with its message.
void loadlists(maptable& table);
