// What ends a run early, and the one message it gives. Every message the
// program can give is spelled out here.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace message {

inline constexpr const char* noscsi = "Cant find scsi mapping file";
inline constexpr const char* noeth = "Cant find eth mapping file";
inline constexpr const char* novideo = "Cant find video mapping file";
// A reason follows these two: the system's text, or that input is output.
inline constexpr const char* cantread = "Cant read input";
inline constexpr const char* cantwrite = "Cant write output";
inline constexpr const char* inputisoutput = "input file is output file";
inline constexpr const char* nomemory = "Cant allocate memory";
// Whatever else was thrown: what the exception says of itself.
inline constexpr const char* other = "Cant annotate";
inline constexpr const char* unknown = "unknown failure";

}  // namespace message

// A failure whose text is the message for the user.
struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure whose message is what, a colon and reason.
[[noreturn]] inline void fail(const char* what, const char* reason)
{
    throw failure(std::string(what) + ": " + reason);
}

// A failure whose message is what, a colon and the system's text for error,
// which is errno unless given.
[[noreturn]] inline void syserror(const char* what, int error = errno)
{
    fail(what, std::strerror(error));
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
