// The status answer that `wait-status` polls, decoded on its own so that it can be checked with
// any answer.
#pragma once

#include <string>

namespace zt {

// The "Transient" truth value of a status answer. An answer that is not JSON, or holds no truth
// value under that name, means the container is not in transition.
bool IsTransient(const std::string& body);

}  // namespace zt
