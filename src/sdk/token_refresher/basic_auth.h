// The HTTP Basic authentication header value (RFC 7617).
#pragma once

#include <string>
#include <string_view>

namespace zt {

// "Basic " followed by the standard Base64 encoding (with padding) of "user:password".
std::string BasicAuthorization(std::string_view user, std::string_view password);

}  // namespace zt
