/*
 * Compares errno codes and takes their text from the generic category, which numbers errors by
 * POSIX errno values.
 */
#include <cerrno>
#include <system_error>

#include "platform/socket_error.h"

namespace zt::platform {

bool IsConnectionRefused(long code) { return code == ECONNREFUSED; }

bool IsConnectionBrokenOff(long code) { return code == ECONNRESET || code == EPIPE; }

std::string SocketErrorText(long code) { return std::generic_category().message(static_cast<int>(code)); }

}  // namespace zt::platform
