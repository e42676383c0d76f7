// The colour scheme: one fixed bold colour per kind of text, switched on or off at start-up.
#pragma once

#include <string>
#include <string_view>

namespace zt {

using Color = unsigned;

std::string ColorizeBold(std::string_view text, Color color);
std::string Decolorize(std::string_view text);
bool ColorsEnabled();
void InitColorSupport();

std::string HeaderColor(std::string_view text);              // 38
std::string CommandColor(std::string_view text);             // 33
std::string FailureColor(std::string_view text);             // 31
std::string SuccessColor(std::string_view text);             // 32
std::string PromptColor(std::string_view text);              // 36
std::string TableContentHeaderColor(std::string_view text);  // 36
std::string WarningColor(std::string_view text);             // 35

}  // namespace zt
