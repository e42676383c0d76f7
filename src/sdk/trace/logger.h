// The module-level trace logger through which the terminal UI and debug output write.
#pragma once

#include <memory>
#include <string_view>

#include "sdk/trace/printer.h"

namespace zt {

// Picks a logger from the trace setting: "" or "false" (any letter case) discards, "true" writes
// to standard error, anything else is a file path to append to.
std::unique_ptr<Printer> NewLogger(std::string_view setting);

// The logger in use. It discards everything until the front end installs one from the trace
// setting; install it before any other thread starts.
Printer& Logger();
void SetLogger(std::unique_ptr<Printer> logger);

// Closes the logger in use when it can be closed (a file logger); the others are left alone.
Result<void> CloseLogger();

// Start-up of this module: the logger discards until a trace setting is known.
void InitTrace();

}  // namespace zt
