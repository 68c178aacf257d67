// Prints the C library's text for each error number given, a line each: the
// REASON of the program's messages, such as "Cant read input: REASON". Built
// as the program is, it words them as the program's C library does, which
// may not be the tests' own (musl's, where glibc's built the tests).
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", std::strerror(std::atoi(argv[i])));
    return std::fclose(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
