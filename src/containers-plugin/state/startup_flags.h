// What the environment sets for the whole run, read once when the run starts; the dispatcher puts
// it in the run's context (run_context.h), where everything below it reads it.
#pragma once

#include <string>

namespace zt {

struct StartupFlags {
  bool devMode = false;        // ZT_DEV as a truth value
  bool trace = false;          // SKYLOFT_TRACE as a truth value
  std::string traceSetting{};  // SKYLOFT_TRACE as written; empty when it is not set
  std::string apiKey{};        // API_KEY
};

// Reads the variables. A value that is not a truth value, a trace file path included, is false.
StartupFlags ReadStartupFlags();

}  // namespace zt
