/*
 * Copies the argc strings into owned ones, leaving argv untouched.
 */
#include "platform/program_arguments.h"

namespace zt::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace zt::platform
