// The one way a run ends early: its one message on standard error, and exit
// status 1. Every message the program can give is spelled out here.
#pragma once

#include <cerrno>

namespace message {

inline constexpr const char* noscsi = "Cant find scsi mapping file";
inline constexpr const char* noeth = "Cant find eth mapping file";
inline constexpr const char* novideo = "Cant find video mapping file";
// A reason follows these two: the system's text, or that input is output.
inline constexpr const char* cantread = "Cant read input";
inline constexpr const char* cantwrite = "Cant write output";
inline constexpr const char* sameinput = "input file is output file";
inline constexpr const char* nomemory = "Cant allocate memory";

}  // namespace message

// Writes what, and a colon and reason when there is one, with a newline, to
// standard error, and ends the run with status 1. It allocates nothing, since
// memory may be what ran out; what the program had written stays written,
// and what it still held is dropped.
[[noreturn]] void fail(const char* what, const char* reason = nullptr);

// fail with the system's text for error, which is errno unless given.
[[noreturn]] void syserror(const char* what, int error = errno);
