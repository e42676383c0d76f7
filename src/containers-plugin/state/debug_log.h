// The front end's own trace entries, written only while tracing is on (debugValue).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt {

// When debugValue is on, one trace entry "title [v1 v2]".
void DebugLog(std::string_view title, const std::vector<std::string>& values);
void DebugLog(std::string_view title, std::string_view value);

}  // namespace zt
