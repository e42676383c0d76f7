#include "sdk/plugin/metadata_json.h"

#include <nlohmann/json.hpp>

namespace zt {

namespace {

using Json = nlohmann::ordered_json;

Json VersionJson(const VersionType& v) { return Json{{"Major", v.Major}, {"Minor", v.Minor}, {"Build", v.Build}}; }

Json CommandJson(const Command& c) {
  Json flags = nullptr;
  if (c.Flags) {
    flags = Json::array();
    for (const Flag& f : *c.Flags) {
      flags.push_back(Json{{"Name", f.Name}, {"Description", f.Description}, {"HasValue", f.HasValue}});
    }
  }
  return Json{{"Namespace", c.Namespace}, {"Name", c.Name},   {"Alias", c.Alias},
              {"Description", c.Description}, {"Usage", c.Usage}, {"Flags", std::move(flags)}};
}

// Escapes the characters that would let the document break out of an HTML context, and the two
// line separators JavaScript does not accept inside a string. All of them only occur inside strings.
std::string EscapeForHtml(const std::string& json) {
  std::string out;
  out.reserve(json.size() + 64);
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string EncodeMetadata(const PluginMetadata& metadata) {
  Json namespaces = Json::array();
  for (const Namespace& ns : metadata.Namespaces) {
    namespaces.push_back(Json{{"Name", ns.Name}, {"Description", ns.Description}});
  }
  Json commands = Json::array();
  for (const Command& c : metadata.Commands) commands.push_back(CommandJson(c));
  Json doc{{"Name", metadata.Name},
           {"Version", VersionJson(metadata.Version)},
           {"MinCliVersion", VersionJson(metadata.MinCliVersion)},
           {"Namespaces", std::move(namespaces)},
           {"Commands", std::move(commands)}};
  // Invalid UTF-8 (from a broken translation) becomes U+FFFD instead of failing the request.
  return EscapeForHtml(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace zt
