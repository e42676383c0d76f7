// The start-up flags the environment sets for the whole process (module_state.h keeps them).
#pragma once

namespace zt {

// The truth value of ZT_DEV (developer mode) and of SKYLOFT_TRACE; anything that is not a truth
// value, a trace file path included, is false.
bool GetDevValue();
bool GetDefaultDebugValue();

}  // namespace zt
