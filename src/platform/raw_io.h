// One read or write on a standard stream of the process, as the system offers it; the writers and
// readers of text_stream.h build on these.
#pragma once

#include <cstddef>

namespace zt::platform {

// What was written (at least one byte unless size is 0), or -1 with errno set.
long WriteSome(int fd, const char* data, std::size_t size);
// What was read (0 at the end of the input), or -1 with errno set.
long ReadSome(int fd, char* data, std::size_t size);

}  // namespace zt::platform
