// Every built-in language reaches the user: chosen by the host configuration or by the
// environment's locale, with placeholders filled and table columns lined up for wide characters.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

const char* const kLocales[] = {"de_DE", "en_US", "es_ES", "fr_FR",   "it_IT",
                                "ja_JA", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};

// The catalogue of a locale as the source tree holds it.
std::map<std::string, std::string> Catalogue(const std::string& locale) {
  std::ifstream in(SourceDir() + "/src/containers-plugin/i18n/resources/" + locale + ".all.json");
  std::map<std::string, std::string> messages;
  for (const auto& entry : nlohmann::json::parse(in)) messages[entry["id"]] = entry["translation"];
  return messages;
}

std::string Fill(std::string text, const std::string& name, const std::string& value) {
  const std::string placeholder = "{{." + name + "}}";
  for (size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), value);
  return text;
}

// Visible width as the table printer counts it: three-byte UTF-8 characters take two columns.
size_t VisibleWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    width += length == 3 ? 2 : 1;
    i += length;
  }
  return width;
}

void ConfigureLocale(TestHome& home, const std::string& locale) {
  home.Write(".skyloft/config.json", nlohmann::json{{"Locale", locale}}.dump());
}

class LocaleTest : public PluginTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LocaleTest, HelpAndFailuresSpeakTheConfiguredLanguage) {
  const std::string locale = GetParam();
  ConfigureLocale(Home(), locale);
  const auto messages = Catalogue(locale);

  ProcessResult help = RunPlugin({"help"});
  ASSERT_EQ(help.status, 0) << Describe(help);
  EXPECT_NE(help.out.find(messages.at("Zanthe Containers commands:")), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(messages.at("List all container groups")), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("{{"), std::string::npos) << help.out;

  ProcessResult refused = RunPlugin({"group-create", "--privileged", "--name", "g", "img"});
  EXPECT_EQ(refused.status, 1) << Describe(refused);
  const std::string reissue = "Please reissue the command without making use of the '{{.Flag}}' flag.";
  EXPECT_NE(refused.out.find(Fill(messages.at(reissue), "Flag", "--privileged")), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("{{"), std::string::npos) << refused.out;
}

// A help text that sends the user to a command the plug-in does not have leaves them stuck in any
// language: every "skyloft zt WORD" a translation names must be a registered command, and the one
// usage that points elsewhere (volume-fs-create, to the filesystem flavours) must reach the user.
TEST_P(LocaleTest, CommandsNamedInTextsExist) {
  const std::string locale = GetParam();
  ProcessResult metadata = RunPlugin({"SendMetadata"});
  ASSERT_EQ(metadata.status, 0) << Describe(metadata);
  std::set<std::string> registered;
  std::map<std::string, std::string> texts = Catalogue(locale);  // ID -> text
  const auto document = nlohmann::json::parse(metadata.out);
  for (const auto& command : document["Commands"]) {
    const std::string name = command["Name"];
    registered.insert(name);
    texts["metadata usage of " + name] = command["Usage"];
  }

  const std::regex named("skyloft zt ([a-z][a-z-]*)");
  for (const auto& [id, text] : texts) {
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
      EXPECT_TRUE(registered.count((*it)[1].str())) << locale << ": '" << (*it)[0] << "' in the text of " << id;
    }
  }

  ConfigureLocale(Home(), locale);
  ProcessResult help = RunPlugin({"help", "volume-fs-create"});
  ASSERT_EQ(help.status, 0) << Describe(help);
  EXPECT_NE(help.out.find("'skyloft zt volume-fs-flavors'"), std::string::npos) << help.out;
}

INSTANTIATE_TEST_SUITE_P(AllLocales, LocaleTest, ::testing::ValuesIn(kLocales),
                         [](const auto& info) { return std::string(info.param); });

class LocaleTextsTest : public PluginTest {};

// Texts of help, suggestions and failures as a native reader expects them: the terms and
// punctuation of the catalogue's older entries, and the options of help described in the language.
TEST_F(LocaleTextsTest, HelpSuggestionsAndFailuresReadAsNative) {
  const struct {
    const char* locale;
    std::vector<std::string> args;
    const char* regHost;  // the registry host the service sends init, when the row runs init
    std::string shown;    // on standard output or standard error
  } rows[] = {
      {"zh_Hans", {"help", "groups"}, nullptr, "选项：\n   -q         仅显示容器组的 ID\n"},
      {"zh_Hans", {"grups"}, nullptr, "您是指 'groups' 吗？"},
      {"zh_Hans", {"groups", "--formt"}, nullptr, "flag provided but not defined: -formt\n您是指 --format 吗？"},
      {"zh_Hans", {"init"}, "registry example", "服务发送的镜像仓库主机“registry example”不是主机名 (可带端口)。"},
      {"zh_Hant",
       {"help", "init"},
       nullptr,
       "選項：\n   --host        要使用的容器 API 主機 (代替從 API 端點推導出的主機)"},
      {"zh_Hant", {"grups"}, nullptr, "您是指 'groups' 嗎？"},
      {"zh_Hant", {"init"}, "registry example", "服務傳送的映像檔倉庫主機「registry example」不是主機名稱 (可帶埠)。"},
      {"it_IT", {"grups"}, nullptr, "Forse si intendeva 'groups'?"},
      {"it_IT", {"groups", "--formt"}, nullptr, "flag provided but not defined: -formt\nForse si intendeva --format?"},
      {"it_IT", {"help", "groups"}, nullptr, "OPZIONI:\n   -q         Mostra solo gli ID dei gruppi di container\n"},
      {"pt_BR", {"init"}, "registry example", "O host do registro \"registry example\" enviado pelo serviço"},
      {"pt_BR",
       {"help", "init"},
       nullptr,
       "   --host        Host da API de contêineres, em vez do derivado do endpoint de API"},
  };
  for (const auto& row : rows) {
    const std::string name = std::string(row.locale) + " " + ::testing::PrintToString(row.args);
    ConfigureLocale(Home(), row.locale);
    if (row.regHost != nullptr) Service().Seed({{"regHost", row.regHost}});
    ProcessResult r = RunPlugin(row.args, {.env = {{"SKYLOFT_COLOR", "false"}}});
    EXPECT_NE((r.out + r.err).find(row.shown), std::string::npos) << name << "\n" << Describe(r);
  }
}

class LocaleDetectionTest : public PluginTest {};

TEST_F(LocaleDetectionTest, TheEnvironmentChoosesWhenNothingIsConfigured) {
  const struct {
    const char* variable;
    const char* value;
    const char* expected;
  } cases[] = {
      {"LANG", "pt_BR.UTF-8", "pt_BR"},   {"LC_ALL", "ja_JP.UTF-8", "ja_JA"}, {"LANG", "zh_TW.UTF-8", "zh_Hant"},
      {"LANG", "zh_CN.UTF-8", "zh_Hans"}, {"LANG", "en_GB.UTF-8", "en_US"},   {"LANG", "nl_NL.UTF-8", "en_US"},
  };
  for (const auto& c : cases) {
    const std::string heading = Catalogue(c.expected).at("Zanthe Containers commands:");
    PluginRunOptions options;
    options.env["LANG"] = std::nullopt;  // the fixture's default
    options.env[c.variable] = c.value;
    ProcessResult r = RunPlugin({"help"}, options);
    EXPECT_EQ(r.status, 0) << c.value << "\n" << Describe(r);
    EXPECT_NE(r.out.find(heading), std::string::npos)
        << c.variable << "=" << c.value << " should choose " << c.expected << "\n"
        << r.out;
  }
}

TEST_F(LocaleDetectionTest, TableColumnsLineUpWithWideCharacters) {
  Service().Seed({{"groups", nlohmann::json::array({{{"Id", "g-1"}, {"Name", "web"}, {"Port", 80}}})}});
  for (const char* locale : {"ja_JA", "ko_KR", "zh_Hans", "zh_Hant"}) {
    ConfigureLocale(Home(), locale);
    const std::string nameHeader = Catalogue(locale).at("Name");
    ProcessResult r = RunPlugin({"groups"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    auto lines = Lines(r.out);
    auto header = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.find(nameHeader) != std::string::npos; });
    ASSERT_NE(header, lines.end()) << r.out;
    auto row = std::find_if(header, lines.end(), [](const std::string& l) { return l.rfind("g-1", 0) == 0; });
    ASSERT_NE(row, lines.end()) << r.out;
    EXPECT_EQ(VisibleWidth(header->substr(0, header->find(nameHeader))), VisibleWidth(row->substr(0, row->find("web"))))
        << locale << "\n"
        << r.out;
  }
}

}  // namespace
}  // namespace zt::test
