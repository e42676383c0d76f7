/*
 * Maps a locale tag or a bare language onto an entry of kSupportedLocales, comparing in lower case
 * and returning the entry in its own spelling.
 */
#include "containers-plugin/i18n/locale.h"

#include "base/text_case.h"

namespace zt {

namespace {

// "pt-BR" -> "pt_br": only the first hyphen separates language and region.
std::string NormalizedLocale(std::string_view locale) {
  std::string out(locale);
  if (auto dash = out.find('-'); dash != std::string::npos) out[dash] = '_';
  return ToLower(out);
}

}  // namespace

std::string SupportedLocale(std::string_view locale) {
  const std::string normalised = NormalizedLocale(locale);
  for (std::string_view supported : kSupportedLocales) {
    if (ToLower(supported) == normalised) return std::string(supported);
  }
  // Reached when no entry matched: "zh-TW" was normalised to "zh_tw" and gives "zh_Hant".
  if (normalised == "zh_cn" || normalised == "zh_sg") return "zh_Hans";
  if (normalised == "zh_hk" || normalised == "zh_tw") return "zh_Hant";
  return {};
}

std::string DefaultLocaleForLang(std::string_view language) {
  if (language.empty()) return {};
  const std::string lang = ToLower(language);
  for (std::string_view supported : kSupportedLocales) {
    // Exactly two characters are compared, so a three-letter language matches nothing.
    if (supported.substr(0, 2) == lang) return std::string(supported);
  }
  return {};
}

}  // namespace zt
