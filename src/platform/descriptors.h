// How many files the process may still open. A command that sends many requests side by side
// needs several descriptors for each (the socket, the HTTP library's own signalling pair, a
// certificate file being read); it sizes its batch to what is left instead of failing half of it.
#pragma once

#include <cstddef>

namespace zt::platform {

// Opens the null device on each of the standard descriptors (input, output, error) that is closed,
// so that no file opened later (a trace file, a certificate) takes the number and gets what is
// written to standard output or error. Called first at start.
void ReopenClosedStandardDescriptors();

// Raises the soft limit on open files to the hard one, as far as the system allows; nothing
// changes when it cannot. A low soft limit is a default nobody chose for this program, and the
// hard limit is what an administrator chose. Called once at start: two system calls.
void RaiseOpenFileLimit();

// The descriptors the process may still open under its soft limit; when the limit or the count of
// open descriptors cannot be read, `unknown`.
std::size_t DescriptorsLeft(std::size_t unknown);

}  // namespace zt::platform
