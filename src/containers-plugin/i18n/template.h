// The renderer for {{.Name}} placeholders in message texts.
#pragma once

#include <string>
#include <string_view>

#include "containers-plugin/i18n/i18n.h"

namespace zt {

// Replaces each {{.Name}} (blanks inside the braces allowed) by the value supplied under Name.
// A name without a value renders as the empty text, so a missing value never shows template syntax
// to a user. Any other {{...}} text, and an unclosed "{{", is kept as it stands.
std::string RenderTemplate(std::string_view text, const TemplateValues& values);

}  // namespace zt
