/*
 * Assembles the text of trace entries from several values.
 */
#include "sdk/trace/printer.h"

namespace zt {

void Printer::Println(std::initializer_list<std::string_view> values) {
  std::string entry;
  // A flag, not a test for an empty entry, so that a leading empty value still gets its blank.
  bool first = true;
  for (std::string_view value : values) {
    if (!first) entry += ' ';
    entry += value;
    first = false;
  }
  Print(entry);
}

std::string ListText(const std::vector<std::string>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ' ';
    text += values[i];
  }
  return text + "]";
}

}  // namespace zt
