// The date and time that follow the prefix of every log line, as a regular expression.
#pragma once

namespace zt::test {

// GoogleTest's own regular expressions on Windows know no brackets or counts, only \d.
#ifdef _WIN32
inline constexpr const char* kStamp = "\\d\\d\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ";
#else
inline constexpr const char* kStamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";
#endif

}  // namespace zt::test
