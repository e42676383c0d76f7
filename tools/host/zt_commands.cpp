/*
 * Turns a plug-in's JSON self-description into a list of command names and answers whether a word
 * is among them. Parsing is strict about the document as a whole but lenient inside it: bad JSON
 * or a missing namespace is an error, while a mistyped member is passed over like an absent one.
 */
#include "zt_commands.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sdk/common/bounded_json.h"

namespace zt::host {

namespace {

// The member's text, or null when the value is not an object or the member not a text.
const std::string* TextMember(const nlohmann::json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto member = value.find(name);
  if (member == value.end() || !member->is_string()) return nullptr;
  // Points into the value itself, so it holds only while that JSON lives and is unchanged.
  return &member->get_ref<const std::string&>();
}

bool TextMemberIs(const nlohmann::json& value, const char* name, std::string_view expected) {
  const std::string* text = TextMember(value, name);
  return text != nullptr && *text == expected;
}

// The elements of a member that should be a list; a missing or mistyped one counts as empty.
const nlohmann::json& ListMember(const nlohmann::json& document, const char* name) {
  // Static because the function returns a reference, which must outlive the call.
  static const nlohmann::json kEmpty = nlohmann::json::array();
  if (!document.is_object()) return kEmpty;
  const auto member = document.find(name);
  return member != document.end() && member->is_array() ? *member : kEmpty;
}

}  // namespace

std::expected<CommandNames, std::string> ZtCommandsFromMetadata(std::string_view document) {
  // Runs before the parser sees the document; the problem text continues the sentence after "it".
  if (auto problem = JsonBoundsProblem(document)) {
    return std::unexpected("skyloft: the plug-in metadata is not valid JSON: it " + *problem);
  }
  nlohmann::json metadata;
  try {
    metadata = nlohmann::json::parse(document);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string("skyloft: the plug-in metadata is not valid JSON: ") + error.what());
  }
  const nlohmann::json& namespaces = ListMember(metadata, "Namespaces");
  if (std::none_of(namespaces.begin(), namespaces.end(),
                   [](const nlohmann::json& ns) { return TextMemberIs(ns, "Name", "zt"); })) {
    return std::unexpected("skyloft: the plug-in does not offer the namespace zt");
  }
  CommandNames names;
  // A namespace without usable commands gives an empty list, not an error.
  for (const nlohmann::json& command : ListMember(metadata, "Commands")) {
    const std::string* name = TextMember(command, "Name");
    if (name != nullptr && TextMemberIs(command, "Namespace", "zt")) names.push_back(*name);
  }
  return names;
}

bool Offers(const CommandNames& names, std::string_view word) {
  // With the names "ps" and "*", the word "logs" fails the first search and passes the second.
  return std::find(names.begin(), names.end(), word) != names.end() ||
         std::find(names.begin(), names.end(), "*") != names.end();
}

}  // namespace zt::host
