// What a command prints when its arguments do not fit its usage.
#pragma once

#include <string>

namespace zt::test {

// The fixed lines before the usage.
inline const std::string kUsageFailureHead =
    "Incorrect Usage.\n"
    "The command options or arguments were specified incorrectly. Review the following usage information and "
    "try entering the command again.\n\n"
    "USAGE:\n";

// The whole failure for a command with this usage.
inline std::string UsageFailureText(const std::string& usage) { return kUsageFailureHead + "   " + usage + "\n\n"; }

}  // namespace zt::test
