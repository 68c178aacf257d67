// pciannotate: annotates a table of PCI device identifiers, read on standard
// input, with the kernel modules that three mapping lists give for each
// device description. Every failure ends the run from failure.cpp, with its
// message and status 1.
#include "annotate.h"
#include "failure.h"
#include "fdio.h"
#include "hash.h"
#include "linereader.h"
#include "maptable.h"
#include "memory.h"
#include "startup.h"
#include "writer.h"

#include <unistd.h>

int main()
{
    arena mem;
    maptable table(mem, randomseed());
    loadlists(table);
    if (inputisoutput(STDIN_FILENO, STDOUT_FILENO))
        fail(message::cantread, message::sameinput);
    linereader in(STDIN_FILENO, mem);
    writer out(STDOUT_FILENO, mem);
    annotate(in, out, table);
    out.close();
    return 0;
}
