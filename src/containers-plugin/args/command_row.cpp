/*
 * Reads the texts and options of a single command row. Texts go through the catalogue by ID;
 * options come from calling the row's lister, which builds a new option set for each question
 * asked.
 */
#include "containers-plugin/args/command_row.h"

#include "containers-plugin/i18n/i18n.h"

namespace zt {

namespace {

std::string TranslatedOrEmpty(std::string_view id) { return id.empty() ? std::string() : T(id); }

}  // namespace

std::vector<OptionHelp> OptionsHelpOf(const CommandRow& row) {
  // The option set is a temporary that dies with this statement; Describe returns strings of its
  // own, so the result stays valid.
  return row.options == nullptr ? std::vector<OptionHelp>() : row.options()->Flags().Describe();
}

bool DefinesOption(const CommandRow& row, std::string_view name) {
  return row.options != nullptr && row.options()->Flags().Defines(name);
}

std::string DescriptionOf(const CommandRow& row) { return TranslatedOrEmpty(row.description); }

std::string OverviewDescriptionOf(const CommandRow& row) {
  return TranslatedOrEmpty(row.overviewDescription.empty() ? row.description : row.overviewDescription);
}

std::string UsageOf(const CommandRow& row) {
  return row.fixedUsage ? std::string(row.usage) : TranslatedOrEmpty(row.usage);
}

}  // namespace zt
