#include "platform/descriptors.h"

namespace zt::platform {

// Sockets and files are handles on Windows, limited by memory rather than by a per-process count
// that a user could have lowered.
void RaiseOpenFileLimit() {}

std::size_t DescriptorsLeft(std::size_t unknown) { return unknown; }

}  // namespace zt::platform
