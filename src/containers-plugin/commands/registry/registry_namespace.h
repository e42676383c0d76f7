// Reading the service's answer about the organisation's registry namespace.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// The "namespace" text of the answer; the empty text when the answer is not a JSON object or
// holds no such text. Other members are ignored.
std::string NamespaceOf(std::string_view body);

}  // namespace zt
