// The one spelling of an HTTP header name under which requests store and traces show it.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// "content-type" -> "Content-Type"; a name with characters a header name may not hold is kept as is.
std::string CanonicalHeaderKey(std::string_view name);

}  // namespace zt
