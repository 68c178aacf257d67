// The built program, run in a temporary directory: what the end-to-end
// tests share.
#pragma once

#include "helpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>

inline const std::string table = openingline + "\t{ 1, N_(\"Card\")},\n\t{ 2, N_(\"Other\")},\n};\n";

// A row of an end-to-end table: shell text, run in the test's folder with
// PROG for the program, and the status and standard error it must give,
// with an error's name where the message gives the system's text ("Cant
// read input: EISDIR\n"), which play() words as the program's C library does.
// Each table says what else it checks. A row whose shell writes a file
// larger than the tests otherwise write gives its size, so that the row is
// skipped where the file-size limit would cut the file short.
struct scene {
    const char* what;
    std::string shell;
    int status;
    std::string err;
    std::uintmax_t writes = 0;
};

// GoogleTest prints a row by its what. It looks for PrintTo in the
// namespace of the row's type, the global one for scene, where a test
// file's `using rows::PrintTo;` does not reach.
inline void PrintTo(const scene& s, std::ostream* os)
{
    rows::PrintTo(s, os);
}

struct result {
    int status;
    std::string out;
    std::string err;
};

// The program under test: PCIANNOTATE_PROGRAM, the absolute path of another
// build's program (against musl, say), or else the one built with the
// tests. With it, PCIANNOTATE_STRERROR names that build's test/strerror,
// which words the errors as its C library does.
inline std::string fromenv(const char* name, const char* otherwise)
{
    const char* s = std::getenv(name);
    return s != nullptr && *s != '\0' ? s : otherwise;
}
inline const std::string programrun = fromenv("PCIANNOTATE_PROGRAM", PROGRAM);
inline const std::string strerrorrun = fromenv("PCIANNOTATE_STRERROR", STRERROR);

// The errors whose text the program's messages give, by the names the
// tables give them.
inline const std::pair<const char*, int> errnames[] = {{"EBADF", EBADF},   {"EFBIG", EFBIG},   {"EIO", EIO},
                                                       {"EISDIR", EISDIR}, {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE}};

class program : public testing::Test {
protected:
    static inline const std::string timeopts = "-q -f %M -o ";

    const tempdir folder;
    const std::filesystem::path& dir = folder.path;

    void SetUp() override
    {
        put("in", table);
        put("map-scsi.lst", "Card | sc\n");
        put("map-eth.lst", "Card | et\n");
        put("map-video.lst", "Card | vi\n");
    }

    // Whether a tool that some tests need is installed.
    static bool have(const std::string& tool)
    {
        return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Why GNU time cannot measure the program's peak memory here, or "" if
    // it can: /usr/bin/time is missing, or is another time, such as
    // BusyBox's, that refuses GNU's options or writes no number for %M.
    static const std::string& notime()
    {
        static const std::string why = [] {
            const tempdir d;
            const std::string mem = (d.path / "mem").string();
            const result r = probe("/usr/bin/time " + timeopts + mem + " true");
            std::ifstream f(mem);
            long kib = 0;
            if (r.status == 0 && f >> kib && kib > 0)
                return std::string();
            return "/usr/bin/time is not GNU time, which measures the peak memory: /usr/bin/time " + timeopts +
                   "FILE true gives status " + std::to_string(r.status) + " and " + std::to_string(kib) + " KiB" +
                   (r.out.empty() ? "" : ": " + r.out.substr(0, r.out.find('\n')));
        }();
        return why;
    }

    // Shell text that runs the command after it under GNU time, which writes
    // its peak memory in KiB to file.
    static std::string timed(const std::string& file = "mem") { return "/usr/bin/time " + timeopts + file + " "; }

    // The status of shell text run outside the test's folder, and what it
    // printed on both outputs: a probe of what the machine lets a test do.
    static result probe(const std::string& cmd)
    {
        std::string out;
        std::FILE* p = ::popen(("{ " + cmd + "; } 2>&1").c_str(), "r");
        if (p == nullptr)
            return {-1, "", ""};
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        const int st = ::pclose(p);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), out, ""};
    }

    // The C library's text for an error, as the program under test gives
    // it: the same number is another text in glibc and in musl.
    static std::string systext(int number)
    {
        static std::map<int, std::string> known;
        if (!known.contains(number)) {
            const result r = probe(strerrorrun + " " + std::to_string(number));
            EXPECT_EQ(r.status, 0) << strerrorrun << ": " << r.out;
            known[number] = r.out;
        }
        return known[number];
    }

    // A message as the tables write it, with the name of the error where
    // the program gives the system's text ("Cant read input: EISDIR\n"),
    // worded as the program under test words it.
    static std::string worded(std::string message)
    {
        for (const auto& [name, number] : errnames) {
            const std::string named = std::string(": ") + name + "\n";
            if (const std::size_t at = message.find(named); at != std::string::npos)
                message.replace(at + 2, named.size() - 3, systext(number));
        }
        return message;
    }

    void put(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    std::string get(const std::string& name) const
    {
        std::ifstream f(dir / name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Runs the program with map-eth.lst a named pipe that the shell text
    // fill writes: a list with no size to go by. limit is shell text that
    // the program's own shell runs first, such as a ulimit.
    result pipedlist(const std::string& fill, const std::string& limit = "") const
    {
        return run("rm map-eth.lst && mkfifo map-eth.lst && { " + fill + " >map-eth.lst & } && (" + limit +
                   " exec PROG <in >out)");
    }

    // Runs the program in dir; redirect is the shell text that gives its
    // standard input and output, around "PROG".
    result run(const std::string& redirect = "PROG <in >out") const
    {
        std::string cmd = redirect;
        cmd.replace(cmd.find("PROG"), 4, programrun);
        const int st = std::system(("cd '" + dir.string() + "' && { " + cmd + "; } 2>err").c_str());
        return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), get("out"), get("err")};
    }
};

// A table of scenes. play() runs shell text made from the row's and checks
// the row's status and standard error; what else a table checks, it checks
// after. A row that writes more than the file-size limit lets through is
// skipped.
class scenes : public program, public testing::WithParamInterface<scene> {
protected:
    void SetUp() override
    {
        program::SetUp();
        // (a table's fixture may serve a test of its own, with no row)
        if (testing::UnitTest::GetInstance()->current_test_info()->value_param() == nullptr)
            return;
        const std::string why = filelimit(GetParam().writes);
        SKIP_IF_MISSING(!why.empty(), why);
    }

    result play(const std::string& shell) const
    {
        const result r = run(shell);
        EXPECT_EQ(r.status, GetParam().status);
        EXPECT_EQ(r.err, worded(GetParam().err));
        return r;
    }
    result play() const { return play(GetParam().shell); }
};
