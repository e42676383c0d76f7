// State of the command front end shared by every handler of a run. InitModuleState fixes the
// start-up flags from the environment; the dispatcher fills `header` (and may switch `debugValue`
// on for the verbose option) before any handler or task runs. After that the state is only read,
// also by the concurrent tasks of a command.
#pragma once

#include <map>
#include <string>

namespace zt {

// Developer mode (ZT_DEV): token headers instead of the client certificate, no port in the API
// address, and a different docker set-up.
extern bool icDev;
// Request tracing and DebugLog output (SKYLOFT_TRACE as a truth value).
extern bool debugValue;

// The containers API: its version path and the port of normal operation.
inline constexpr char VerNum[] = "v3";
inline constexpr char nginxPort[] = "8443";

// The per-run authentication headers (X-Auth-Token, X-Auth-Project-Id, ...), keyed by name.
extern std::map<std::string, std::string> header;

// Start-up of the front end's flags; main's start-up sequence calls it once for every process.
void InitModuleState();

}  // namespace zt
