/*
 * Checks that placeholders are replaced by named values in a single pass, and that anything not a
 * well-formed placeholder stays literal text.
 */
#include "containers-plugin/i18n/template.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(RenderTemplate, FillsNamedPlaceholders) {
  struct Case {
    const char* text;
    TemplateValues values;
    const char* want;
  };
  // A well-formed name without a value becomes empty, while "{{Name}}", "{{.}}" and "{{.a-b}}" are
  // copied unchanged.
  const Case cases[] = {
      {"plain", {}, "plain"},
      {"Hello {{.Name}}!", {{"Name", "Ann"}}, "Hello Ann!"},
      {"{{.A}}{{.B}}{{.A}}", {{"A", "1"}, {"B", "2"}}, "121"},
      {"{{ .Name }} spaced", {{"Name", "x"}}, "x spaced"},
      {"missing [{{.Name}}]", {}, "missing []"},
      {"not a field {{Name}} {{.}} {{.a-b}}", {{"Name", "x"}}, "not a field {{Name}} {{.}} {{.a-b}}"},
      {"unclosed {{.Name", {{"Name", "x"}}, "unclosed {{.Name"},
      {"braces }} alone", {}, "braces }} alone"},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderTemplate(c.text, c.values), c.want) << c.text;
}

TEST(RenderTemplate, ValuesAreNeverReadAsTemplates) {
  // B has a value, so a second pass over the output would show "no".
  EXPECT_EQ(RenderTemplate("{{.A}}", {{"A", "{{.B}} 100% %s"}, {"B", "no"}}), "{{.B}} 100% %s");
}

}  // namespace
}  // namespace zt
