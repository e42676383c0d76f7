// The translation function. Message IDs are the English texts with {{.Name}} placeholders.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zt {

using TemplateValues = std::map<std::string, std::string>;

// Translates the ID into the locale chosen at start-up and fills its placeholders.
std::string T(std::string_view id, const TemplateValues& values = {});

}  // namespace zt

// Marks a message ID that sits in a table rather than in a direct T("...") call, so that the
// catalogue checker finds it in the code. It expands to the literal itself.
#define N_(id) (id)
