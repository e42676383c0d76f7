#include "sdk/plugin/metadata_json.h"

#include <gtest/gtest.h>

#include "sdk/plugin/plugin.h"

namespace zt {
namespace {

TEST(Metadata, RecordOperations) {
  EXPECT_EQ((VersionType{1, 0, 0}.String()), "1.0.0");
  EXPECT_EQ((VersionType{-1, 22, 333}.String()), "-1.22.333");

  Command groups;
  groups.Namespace = "zt";
  groups.Name = "groups";
  EXPECT_EQ(groups.FullName(), "zt groups");
  EXPECT_EQ(groups.FullNames(), std::vector<std::string>{"zt groups"});

  Command bare;
  bare.Name = "help";
  bare.Alias = "h";
  EXPECT_EQ(bare.FullName(), "help");
  EXPECT_EQ(bare.FullNames(), (std::vector<std::string>{"help", "h"}));
}

TEST(Metadata, EncodesCompactlyInRecordOrder) {
  PluginMetadata m;
  m.Name = "P";
  m.Version = {1, 0, 0};
  m.MinCliVersion = {0, 4, 1};
  m.Namespaces = {{"zt", "Manage"}};
  m.Commands = {Command{"zt", "*", "", "", "", std::nullopt},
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
  m.Name = "<a href=\"x\">&</a>\t\\ \xE2\x80\xA8 \xC3\xA9 \xFF";
  const std::string json = EncodeMetadata(m);
  const std::string want = R"({"Name":"\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e\t\\ \u2028 )"
                           "\xC3\xA9 \xEF\xBF\xBD\"";
  EXPECT_EQ(json.substr(0, want.size()), want);
  EXPECT_NE(json.back(), '\n');
}

}  // namespace
}  // namespace zt
