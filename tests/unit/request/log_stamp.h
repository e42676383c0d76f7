// The date and time that follow the prefix of every log line, as a regular expression.
#pragma once

namespace zt::test {

inline constexpr const char* kStamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";

}  // namespace zt::test
