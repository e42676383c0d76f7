/*
 * Converts the user's Windows locale name to narrow text.
 */
#include "platform/system_locale.h"
#include "platform/wide_text_win32.h"

namespace zt::platform {

std::string SystemLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  // The length counts the ending null, so "de-DE" gives 6 and 5 are kept; 0 means failure.
  return length > 1 ? Narrow(std::wstring_view(name, static_cast<std::size_t>(length - 1))) : std::string();
}

}  // namespace zt::platform
