#include "platform/descriptors.h"

#include <fcntl.h>
#include <io.h>

namespace zt::platform {

// The C library hands out the lowest free descriptor number as on POSIX, so a closed standard one
// is given the null device before a file could take its number.
void ReopenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

// Sockets and files are handles on Windows, limited by memory rather than by a per-process count
// that a user could have lowered.
void RaiseOpenFileLimit() {}

std::size_t DescriptorsLeft(std::size_t unknown) { return unknown; }

}  // namespace zt::platform
