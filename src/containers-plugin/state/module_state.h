// The constants of the containers API the front end builds its addresses from. What the
// environment sets for a run (developer mode, tracing) lives in the run's context (run_context.h).
#pragma once

namespace zt {

// The containers API: its version path and the port of normal operation, on which the service's
// Docker endpoint listens too.
inline constexpr char kVerNum[] = "v3";
inline constexpr char kNginxPort[] = "8443";

}  // namespace zt
