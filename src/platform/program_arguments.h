// The program's command-line arguments, each as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace zt::platform {

// POSIX: argv as it is. Windows: the command line the system holds in UTF-16, split by the usual
// rules and converted once (argv would carry it in the ANSI code page, losing what that lacks).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace zt::platform
