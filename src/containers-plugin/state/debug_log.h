// The front end's own trace entries, written only while the run traces (RunContext::debug).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt {

struct RunContext;

// When the run traces, one trace entry "title [v1 v2]".
void DebugLog(const RunContext& run, std::string_view title, const std::vector<std::string>& values);
void DebugLog(const RunContext& run, std::string_view title, std::string_view value);

}  // namespace zt
