// What the command front end fixes once per process, before any command runs: the trace flag
// DebugLog reads and the constants of the containers API. Developer mode lives only in the run's
// context (run_context.h), where the dispatcher puts it; requests read that. Only the verbose switch
// changes debugValue, before any handler or task runs; after that the state is only read, also by
// concurrent tasks.
#pragma once

namespace zt {

// Request tracing and DebugLog output (SKYLOFT_TRACE as a truth value).
extern bool debugValue;

// The containers API: its version path and the port of normal operation, on which the service's
// Docker endpoint listens too.
inline constexpr char kVerNum[] = "v3";
inline constexpr char kNginxPort[] = "8443";

// Start-up of the front end's flags; main's start-up sequence calls it once for every process.
void InitModuleState();

}  // namespace zt
