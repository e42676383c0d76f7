// What the command front end fixes once per process, before any command runs: the start-up flags
// from the environment and the constants of the containers API. The dispatcher copies the flags
// into each run's context (run_context.h), which is what requests read. Only the verbose switch
// changes debugValue, before any handler or task runs; after that the state is only read, also by
// concurrent tasks.
#pragma once

namespace zt {

// Developer mode (ZT_DEV): token headers instead of the client certificate, no port in the API
// address, and a different docker set-up.
extern bool icDev;
// Request tracing and DebugLog output (SKYLOFT_TRACE as a truth value).
extern bool debugValue;

// The containers API: its version path and the port of normal operation, on which the service's
// Docker endpoint listens too.
inline constexpr char kVerNum[] = "v3";
inline constexpr char kNginxPort[] = "8443";

// Start-up of the front end's flags; main's start-up sequence calls it once for every process.
void InitModuleState();

}  // namespace zt
