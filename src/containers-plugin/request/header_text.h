// Header sets as the request trace shows them (names in the canonical form of base/header_key.h).
#pragma once

#include <string>
#include <string_view>

#include "net/http_transport.h"

namespace zt {

// What the trace shows instead of the value of a header that carries a token or key.
inline constexpr std::string_view kPrivateDataHidden = "[PRIVATE DATA HIDDEN]";

// True for the headers whose values must never be shown: X-Auth-Token, X-Auth-RefreshToken,
// X-CF-Token, X-API-Key, Authorization and Proxy-Authorization, compared without regard to case.
bool IsPrivateHeader(std::string_view name);

// "map[Name:[value] Name:[value1 value2]]": names canonical and in ascending order, the values of
// one name in the order given, private values masked.
std::string HeaderSetText(const net::HeaderList& headers);

}  // namespace zt
