// The {{.Name}} renderer, which fills message texts with values from anywhere (service answers,
// file names): any text renders without a crash, text without "{{" is unchanged, and a value is
// inserted as it is, never rendered again.
#include <string>

#include "containers-plugin/i18n/template.h"
#include "fuzz_input.h"

using zt::fuzz::Expect;

// Input: template NUL value of Name NUL value of Other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zt::fuzz::Parts(zt::fuzz::AsText(data, size), 3);
  zt::TemplateValues values;
  if (parts.size() > 1) values["Name"] = parts[1];
  if (parts.size() > 2) values["Other"] = parts[2];

  const std::string rendered = zt::RenderTemplate(parts[0], values);
  if (parts[0].find("{{") == std::string_view::npos) Expect(rendered == parts[0], "a text without actions changed");
  if (parts.size() > 1) {
    const std::string name(parts[1]);
    Expect(zt::RenderTemplate("{{.Name}}", values) == name, "the value is not inserted as it is");
    Expect(zt::RenderTemplate("<{{ .Name }}>", values) == "<" + name + ">", "blanks in the action are not allowed");
  }
  return 0;
}
