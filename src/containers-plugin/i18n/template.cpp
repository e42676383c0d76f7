/*
 * Copies a message text in one pass from left to right, putting supplied values where name
 * placeholders stand. Values go straight to the output and are not scanned again, so braces inside
 * a value stay literal.
 */
#include "containers-plugin/i18n/template.h"

#include "base/trim.h"

namespace zt {

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The field name of a "{{.Name}}" action body, or empty when the body is anything else.
std::string_view FieldName(std::string_view body) {
  body = Trim(body, " \t");
  // A lone "." holds no name, so "{{.}}" is kept as text.
  if (body.size() < 2 || body.front() != '.') return {};
  std::string_view name = body.substr(1);
  for (char c : name) {
    if (!IsNameChar(c)) return {};
  }
  return name;
}

}  // namespace

std::string RenderTemplate(std::string_view text, const TemplateValues& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find("{{", pos);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    std::string_view name = FieldName(text.substr(open + 2, close - open - 2));
    if (name.empty()) {
      out.append(text.substr(open, close + 2 - open));
    } else if (auto it = values.find(std::string(name)); it != values.end()) {
      out.append(it->second);
    }
    pos = close + 2;
  }
  // Both breaks leave pos before the unclosed "{{", so it is copied here with the rest.
  out.append(text.substr(pos));
  return out;
}

}  // namespace zt
