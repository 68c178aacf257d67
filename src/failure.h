// What ends a run early, and the one message it gives.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

// A failure whose text is the message for the user.
struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure whose message is what, a colon and the system's text for errno.
[[noreturn]] inline void syserror(const char* what)
{
    const int e = errno;  // before anything else can change it
    throw failure(std::string(what) + ": " + std::strerror(e));
}

// Sets memory aside for the run's failure: throwing any exception takes
// memory, and the C++ runtime may have found none to set aside for that at
// start-up. The first allocation that fails gives it back. False when there
// is not even that much.
bool setaside();

// Writes the one message for the exception being handled, with its newline:
// a failure's own text, that memory ran out, or else what the exception
// says of itself. Call it inside a catch block. It allocates nothing, since
// memory may be what ran out.
void report(std::FILE* to);

// The message for memory that ran out.
inline constexpr const char* nomemory = "Cant allocate memory\n";
