// What the tests share: the one way a test is skipped, the libraries
// preloaded into programs started here, a string repeated, sizes in words
// and the file-size and memory limits a test checks, the opening line of a
// table, names and printing for rows of tables of cases, temporary files and
// folders, and the check that a failure ends the run with its message.
#pragma once

#include "sanitizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

// Whether a skip is a failure: PCIANNOTATE_STRICT=1, which CI sets. There
// everything the tests need is at hand, so a skip could only hide a test
// that no longer runs.
inline bool strict()
{
    const char* s = std::getenv("PCIANNOTATE_STRICT");
    return s != nullptr && std::string_view(s) == "1";
}

// Skips the test, with the reason, when something it needs is missing; under
// PCIANNOTATE_STRICT=1 fails it instead. Every skip of the suite is made
// here. It returns from the function it is in: a test's body, or its
// fixture's SetUp, which keeps the body from running.
#define SKIP_IF_MISSING(missing, reason)                                                                               \
    do {                                                                                                               \
        if (missing) {                                                                                                 \
            if (strict())                                                                                              \
                FAIL() << (reason) << " (a failure, not a skip, under PCIANNOTATE_STRICT=1)";                          \
            else                                                                                                       \
                GTEST_SKIP() << (reason);                                                                              \
        }                                                                                                              \
    } while (false)

// The libraries preloaded into every program started here (LD_PRELOAD), as
// faketime's under a reproducibility check; "" for none.
inline std::string preloaded()
{
    const char* s = std::getenv("LD_PRELOAD");
    return s != nullptr ? s : "";
}

// s n times over.
inline std::string repeat(std::string_view s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// A size exactly, in the largest binary unit that divides it.
inline std::string sized(std::uintmax_t bytes)
{
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    for (; u < 4 && bytes != 0 && bytes % 1024 == 0; ++u)
        bytes /= 1024;
    return std::to_string(bytes) + " " + units[u];
}

// Why a file of this many bytes cannot be written here, or "" if it can:
// the file-size limit (ulimit -f) is lower, and would cut the file short or
// end the process that writes it with SIGXFSZ.
inline std::string filelimit(std::uintmax_t bytes)
{
    rlimit l{};
    if (::getrlimit(RLIMIT_FSIZE, &l) != 0 || l.rlim_cur == RLIM_INFINITY || l.rlim_cur >= bytes)
        return "";
    return "the file-size limit (ulimit -f) is " + sized(l.rlim_cur) + ", below the " + sized(bytes) +
           " of a file the test writes";
}

// Why a program that holds this many bytes cannot run here, or "" if it
// can: the machine has less than twice as much memory.
inline std::string memorylimit(std::uintmax_t bytes)
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0 && static_cast<std::uintmax_t>(pages) / 2 >= bytes / static_cast<std::uintmax_t>(page))
        return "";
    return "the machine has less than " + sized(2 * bytes) + " of memory, twice the " + sized(bytes) +
           " the program holds in the test";
}

// The line that opens a table, with its newline.
inline const std::string openingline = "struct pci_module_map scsi_pci_ids[] = {\n";

// That line with another end instead of its newline.
inline std::string openingwith(std::string_view end)
{
    return openingline.substr(0, openingline.size() - 1).append(end);
}

// Names a row of a parameterised test after what it checks: its what, with
// every character but letters and digits made an underscore, so that "no
// final newline" becomes no_final_newline.
struct rowname {
    template <class T> std::string operator()(const testing::TestParamInfo<T>& info) const
    {
        std::string s = info.param.what;
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return s;
    }
};

namespace rows {

// Prints a row by its what. A test file takes it in with
// `using rows::PrintTo;` in the namespace of its rows, where GoogleTest
// looks for it.
template <class T>
requires requires(const T& c)
{
    c.what;
}
void PrintTo(const T& c, std::ostream* os)
{
    *os << c.what;
}

}  // namespace rows

// A temporary file holding s, read and written from its start.
struct tempfile {
    std::FILE* f = std::tmpfile();
    explicit tempfile(const std::string& s = "")
    {
        std::fwrite(s.data(), 1, s.size(), f);
        std::fflush(f);
        ::lseek(fd(), 0, SEEK_SET);
    }
    ~tempfile() { std::fclose(f); }
    tempfile(const tempfile&) = delete;
    tempfile& operator=(const tempfile&) = delete;
    int fd() const { return fileno(f); }
    std::string contents() const
    {
        std::string s;
        char buf[65536];
        for (ssize_t n, at = 0; (n = ::pread(fd(), buf, sizeof buf, at)) > 0; at += n)
            s.append(buf, static_cast<std::size_t>(n));
        return s;
    }
};

// A folder of its own, removed with all it holds.
struct tempdir {
    std::filesystem::path path;
    tempdir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pciannotate-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~tempdir() { std::filesystem::remove_all(path); }
    tempdir(const tempdir&) = delete;
    tempdir& operator=(const tempdir&) = delete;
};

// Checks that statement, run in a child process, ends the run as a failure
// does: exit status 1, and exactly message and a newline on standard error.
#define EXPECT_FAILS(statement, message)                                                                               \
    EXPECT_EXIT(statement, testing::ExitedWithCode(1),                                                                 \
                testing::Matcher<const std::string&>(std::string(message) + "\n"))
