/*
 * Lays out a row's examples as the closing block of its help, translating each purpose but leaving
 * command lines as written.
 */
#include "containers-plugin/cli/help_examples.h"

namespace zt {

std::string ExamplesBlockOf(const CommandRow& row) {
  if (row.examples.empty()) return {};
  std::string block = T("EXAMPLES:");
  block += '\n';
  for (const CommandExample& example : row.examples) {
    block += "   # " + T(example.purpose) + "\n   ";
    block += example.line;
    block += '\n';
  }
  block += '\n';
  return block;
}

}  // namespace zt
