/*
 * Passes straight to the system calls, so short counts and EINTR reach the caller.
 */
#include <unistd.h>

#include "platform/raw_io.h"

namespace zt::platform {

long WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
long ReadSome(int fd, char* data, std::size_t size) { return ::read(fd, data, size); }

}  // namespace zt::platform
