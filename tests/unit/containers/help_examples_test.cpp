// The examples and option notes of the help stay true to the command table: an example runs a
// command that exists with options it declares, a note belongs to an option its command declares.
#include "containers-plugin/cli/help_examples.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/cli/option_notes.h"
#include "support/english_catalogue.h"

namespace zt {
namespace {

std::vector<std::string> ExampleWords(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(HelpExamples, EachLineRunsAListedCommandWithOptionsItDeclares) {
  std::size_t examples = 0;
  for (const CommandRow& row : Commands()) {
    if (!row.examples.empty()) {
      EXPECT_FALSE(row.hidden) << row.name;
    }
    for (const CommandExample& example : row.examples) {
      ++examples;
      const std::vector<std::string> words = ExampleWords(example.line);
      ASSERT_GE(words.size(), 3u) << example.line;
      EXPECT_EQ(words[0], "skyloft");
      EXPECT_EQ(words[1], "zt");
      const CommandRow* runs = FindCommand(words[2]);
      ASSERT_NE(runs, nullptr) << example.line;
      EXPECT_FALSE(runs->hidden) << example.line;
      for (std::size_t i = 3; i < words.size(); ++i) {
        if (!words[i].starts_with('-')) continue;
        const std::string name = words[i].substr(words[i].find_first_not_of('-'));
        EXPECT_TRUE(DefinesOption(*runs, name)) << example.line << ": " << words[i];
      }
    }
  }
  EXPECT_GT(examples, 0u) << "no row names its examples";
}

TEST(HelpExamples, TheBlockListsARowsExamplesInOrderAndIsEmptyWithoutAny) {
  test::UseEnglishCatalogue();
  EXPECT_EQ(ExamplesBlockOf(*FindCommand("info")),
            "EXAMPLES:\n   # The space's limits and what it uses\n   skyloft zt info\n"
            "   # The same as JSON, for scripts\n   skyloft zt info --format json\n\n");
  EXPECT_EQ(ExamplesBlockOf(*FindCommand("logs")), "");
}

TEST(OptionNotes, EachBelongsToAnOptionItsCommandDeclares) {
  for (const CommandRow& row : Commands()) {
    for (const OptionNote& note : row.optionNotes) {
      EXPECT_TRUE(DefinesOption(row, note.option)) << row.name << " --" << note.option;
    }
  }
}

}  // namespace
}  // namespace zt
