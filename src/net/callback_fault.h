// Exceptions must never unwind through libcurl or OpenSSL: their frames are C and cannot be
// unwound (with the statically linked runtime the process aborts). A callback therefore catches
// everything, parks it here and tells the library to stop; the code that called into the library
// rethrows it once the library has returned. The slot is per thread: a library calls back on the
// thread that called it.
#pragma once

#include <exception>

namespace zt::net {

// Keeps the first exception caught in a callback on this thread.
void ParkCallbackFault(std::exception_ptr fault) noexcept;

// Rethrows, and clears, what a callback on this thread parked; does nothing when none did.
void RethrowParkedCallbackFault();

// Forgets anything parked on this thread (before a call into the library).
void ClearParkedCallbackFault() noexcept;

}  // namespace zt::net
