// Which built-in locale a user gets: the supported locales and the mapping of operating-system
// locale tags and languages onto them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zt {

// The language fallback takes the first entry of a language, so the order matters.
inline constexpr std::array<std::string_view, 10> kSupportedLocales = {"de_DE", "en_US", "es_ES", "fr_FR",   "it_IT",
                                                                       "ja_JA", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};

inline constexpr std::string_view kDefaultLocale = "en_US";

// The supported locale named by a tag such as "pt-BR" or "zh-hans" (letter case ignored), the
// Chinese regions mapped onto their script; empty when none fits.
std::string SupportedLocale(std::string_view locale);

// The first supported locale of a two-letter language ("zh" -> "zh_Hans"); empty when none fits.
std::string DefaultLocaleForLang(std::string_view language);

}  // namespace zt
