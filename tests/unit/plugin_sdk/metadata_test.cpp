/*
 * Checks the plugin metadata records and their JSON form. The encoding tests fill a
 * PluginMetadata, pass it to EncodeMetadata and compare text rather than parsed values, so key
 * order, spacing and escaping all count.
 */
#include "sdk/plugin/metadata_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sdk/plugin/plugin.h"

namespace zt {
namespace {

TEST(Metadata, RecordOperations) {
  EXPECT_EQ((VersionType{1, 0, 0}.String()), "1.0.0");
  EXPECT_EQ((VersionType{-1, 22, 333}.String()), "-1.22.333");

  Command groups;
  groups.namespaceName = "zt";
  groups.name = "groups";
  EXPECT_EQ(groups.FullName(), "zt groups");
  EXPECT_EQ(groups.FullNames(), std::vector<std::string>{"zt groups"});

  // Without a namespace the full name has no leading space. An alias adds a second entry to
  // FullNames; the command above has none and yields one.
  Command bare;
  bare.name = "help";
  bare.alias = "h";
  EXPECT_EQ(bare.FullName(), "help");
  EXPECT_EQ(bare.FullNames(), (std::vector<std::string>{"help", "h"}));
}

TEST(Metadata, EncodesCompactlyInRecordOrder) {
  PluginMetadata m;
  m.name = "P";
  m.version = {1, 0, 0};
  m.minCliVersion = {0, 4, 1};
  m.namespaces = {{"zt", "Manage"}};
  // Absent flags are encoded as null, not as an empty list. Empty strings are still written out.
  m.commands = {Command{"zt", "*", "", "", "", std::nullopt},
                Command{"zt", "cp", "", "d", "a|-\n   b", std::vector<Flag>{{"f", "force", true}}}};
  EXPECT_EQ(EncodeMetadata(m),
            R"({"Name":"P","Version":{"Major":1,"Minor":0,"Build":0},"MinCliVersion":{"Major":0,"Minor":4,"Build":1},)"
            R"("Namespaces":[{"Name":"zt","Description":"Manage"}],"Commands":[)"
            R"({"Namespace":"zt","Name":"*","Alias":"","Description":"","Usage":"","Flags":null},)"
            R"({"Namespace":"zt","Name":"cp","Alias":"","Description":"d","Usage":"a|-\n   b",)"
            R"("Flags":[{"Name":"f","Description":"force","HasValue":true}]}]})");
}

TEST(Metadata, EscapesHtmlSignificantCharactersQuotesAndBadUtf8) {
  PluginMetadata m;
  // Mixes three outcomes: the line separator U+2028 becomes an escape, the valid two-byte
  // character stays as it is, and the lone FF byte turns into U+FFFD.
  m.name = "<a href=\"x\">&</a>\t\\ \xE2\x80\xA8 \xC3\xA9 \xFF";
  const std::string json = EncodeMetadata(m);
  const std::string want = R"({"Name":"\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e\t\\ \u2028 )"
                           "\xC3\xA9 \xEF\xBF\xBD\"";
  EXPECT_EQ(json.substr(0, want.size()), want);
  EXPECT_NE(json.back(), '\n');
}

// Texts are escaped exactly as the JSON library writes them (invalid UTF-8 replaced), with the
// HTML-significant characters and the two JavaScript line separators then written as \u escapes.
TEST(Metadata, EscapesTextsAsTheJsonLibraryDoes) {
  const auto reference = [](const std::string& text) {
    // The replace handler is needed because the library's default is to throw on invalid UTF-8.
    std::string json = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    for (std::size_t i = 0; i < json.size(); ++i) {
      if (json[i] == '<') out += "\\u003c";
      else if (json[i] == '>') out += "\\u003e";
      else if (json[i] == '&') out += "\\u0026";
      else if (json.compare(i, 3, "\xE2\x80\xA8") == 0) out += "\\u2028", i += 2;
      else if (json.compare(i, 3, "\xE2\x80\xA9") == 0) out += "\\u2029", i += 2;
      else out += json[i];
    }
    return out;
  };
  // The explicit length of 6 keeps the text from ending at its NUL. U+202A differs from the two
  // separators only in its last byte and must stay unescaped. In the cut-short sequence followed
  // by "<", that character must still be escaped.
  const std::string texts[] = {
      "", "plain", std::string("nul\0in", 6), "\x01\x1f\x7f \b\f\n\r\t \"q\" \\ / <&>",
      "\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \xE2\x80\xA8\xE2\x80\xA9 \xE2\x80\xAA \xEF\xBF\xBD",
      // invalid: lone continuation, bad leads, overlongs, surrogates, above U+10FFFF, cut short
      "\x80",
      std::string("a\xBF") + "b",  // (one literal would read \xBFb as one escape)
      "\xC0\xAF", "\xC1\x81", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF0\x80\x80\xAF", "\xF4\x90\x80\x80", "\xF5\x80",
      "\xFF\xFE", "\xE6\x97", "\xE6\x97x", "\xF0\x9F\x98", "\xF0\x9F\x98<", "\xC3", "\xE2\x80", "\xC3\xC3\xA9",
      "\xE6\xE6\x97\xA5"};
  for (const std::string& text : texts) {
    PluginMetadata m;
    m.name = text;
    const std::string json = EncodeMetadata(m);
    // The opening brace, the quoted key Name and its colon take 8 characters. Quotes inside a name
    // are escaped, so the search can't stop early within the value. The slice keeps the
    // surrounding quotes, as the reference does.
    const std::string name = json.substr(8, json.find(",\"Version\":") - 8);
    EXPECT_EQ(name, reference(text)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace zt
