// Runs a command and writes what wait4 tells of it to a file:
//
//   rusage FILE COMMAND [ARG...]
//
// FILE gets "USER SYS MINFLT MAXRSS" (microseconds, microseconds, faults,
// KiB). A small process of its own starts the command, so that neither the
// faults of a large parent's fork nor its resident memory are counted.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: rusage FILE COMMAND [ARG...]\n", stderr);
        return 2;
    }
    const pid_t pid = ::fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        ::execvp(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid)
        return 2;
    std::FILE* f = std::fopen(argv[1], "w");
    if (f == nullptr)
        return 2;
    std::fprintf(f, "%ld %ld %ld %ld\n", ru.ru_utime.tv_sec * 1000000L + ru.ru_utime.tv_usec,
                 ru.ru_stime.tv_sec * 1000000L + ru.ru_stime.tv_usec, ru.ru_minflt, ru.ru_maxrss);
    if (std::fclose(f) != 0)
        return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
