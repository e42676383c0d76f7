// Text that arrived from outside (a service's answer, a file, a name the user passed on) shown on a
// terminal: control characters in it would otherwise move the cursor, clear the screen, retitle
// the window or start longer escape sequences. Only the plug-in's own text may do that.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// The text with every control character shown as "?": C0 controls other than line feed and tab
// (a carriage return only when a line feed follows it, as in CRLF line ends, is kept), DEL, and
// the C1 controls U+0080 to U+009F. A byte sequence that is not UTF-8 is shown as one "?" too:
// a terminal in an 8-bit mode takes the lone bytes 0x80 to 0x9F as C1 controls. Well-formed
// multi-byte text is kept as it is, except the invisible format characters that make a text read
// as another (U+200B-U+200F, U+202A-U+202E, U+2060-U+2064, U+2066-U+2069, U+FEFF), each also
// shown as "?".
std::string PrintableText(std::string_view text);

}  // namespace zt
