// pciannotate: annotates a table of PCI device identifiers, read on standard
// input, with the kernel modules that three mapping lists give for each
// device description.
#include "annotate.h"
#include "failure.h"
#include "fdio.h"
#include "linereader.h"
#include "maptable.h"
#include "startup.h"
#include "writer.h"

#include <cstdio>
#include <unistd.h>

namespace {

void run()
{
    maptable table;
    loadlists(table);
    if (inputisoutput(STDIN_FILENO, STDOUT_FILENO))
        fail(message::cantread, message::inputisoutput);
    linereader in(STDIN_FILENO);
    writer out(STDOUT_FILENO);
    annotate(in, out, table);
    out.close();
}

}  // namespace

int main()
{
    if (!setaside()) {
        std::fprintf(stderr, "%s\n", message::nomemory);
        return 1;
    }
    try {
        run();
        return 0;
    } catch (...) {
        report(stderr);
        return 1;
    }
}
