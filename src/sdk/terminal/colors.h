// The colour scheme: one fixed bold colour per kind of text, switched on or off at start-up.
#pragma once

#include <string>
#include <string_view>

namespace zt {

using Color = unsigned;

// A host may set this to "true" or "false" before InitColorSupport runs; this plug-in never does.
extern std::string userAskedForColors;
// Whether standard output is a terminal; fixed at start-up (InitTerminal).
extern bool terminalSupportsColors;

// Bold colour escape around the text when colours are on; the text itself when they are off.
std::string ColorizeBold(std::string_view text, Color color);
// Removes colour escape sequences, so that widths and comparisons see only the visible text.
std::string Decolorize(std::string_view text);
// The colour decision from SKYLOFT_COLOR, NO_COLOR, TERM=dumb, userAskedForColors and the
// terminal test.
bool ColorsEnabled();
// Evaluates ColorsEnabled() and switches colouring on or off accordingly.
void InitColorSupport();

std::string HeaderColor(std::string_view text);              // 38
std::string CommandColor(std::string_view text);             // 33
std::string FailureColor(std::string_view text);             // 31
std::string SuccessColor(std::string_view text);             // 32
std::string PromptColor(std::string_view text);              // 36
std::string TableContentHeaderColor(std::string_view text);  // 36
std::string WarningColor(std::string_view text);             // 35

}  // namespace zt
