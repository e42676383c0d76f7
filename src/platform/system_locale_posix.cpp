/*
 * Gives an empty name without asking the system for anything.
 */
#include "platform/system_locale.h"

namespace zt::platform {

std::string SystemLocaleName() { return {}; }

}  // namespace zt::platform
