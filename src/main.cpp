// pciannotate: annotates a table of PCI device identifiers, read on standard
// input, with the kernel modules that three mapping lists give for each
// device description.
#include "annotate.h"
#include "failure.h"
#include "fdio.h"
#include "maplist.h"

#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

struct list {
    const char* file;
    const char* message;  // when it cannot be opened or read
};

constexpr list lists[] = {
    {"map-scsi.lst", "Cant find scsi mapping file"},
    {"map-eth.lst", "Cant find eth mapping file"},
    {"map-video.lst", "Cant find video mapping file"},
};

// Reads the lists into the table, in their order. All are opened before
// any is read, so a missing one stops the run before anything is read or
// written; each is read whole, once, so what happens to the files
// afterwards cannot change the run.
void loadlists(maptable& table)
{
    constexpr std::size_t n = std::size(lists);
    int fds[n];
    for (std::size_t i = 0; i < n; ++i) {
        fds[i] = ::open(lists[i].file, O_RDONLY | O_CLOEXEC);
        if (fds[i] < 0)
            throw failure(lists[i].message);
    }
    text texts[n];
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!readall(fds[i], texts[i]))
            throw failure(lists[i].message);
        bytes += texts[i].size();
        // Closed at once: a list opened on a closed standard descriptor must
        // not pass for standard input or output.
        ::close(fds[i]);
    }
    table.reserve(bytes);
    for (text& t : texts)
        readmap(table, std::move(t));
    table.index();
}

void run()
{
    maptable table;
    loadlists(table);
    if (inputisoutput(STDIN_FILENO, STDOUT_FILENO))
        throw failure("Cant read input: input file is output file");
    linereader in(STDIN_FILENO);
    writer out(STDOUT_FILENO);
    annotate(in, out, table);
    out.close();
}

}  // namespace

int main()
{
    if (!setaside()) {
        std::fputs(nomemory, stderr);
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
