// What an option's help text leaves out, shown after it in a command's help: its default, its
// unit and the form of its value ("Memory (MB; default 256; one of 64 128 ... 16384)"). The help
// texts themselves stay as they are: the option list after a parse error shows them alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zt {

struct OptionNote {
  std::string_view command;  // empty: every command with the option
  std::string_view option;   // the long name, without dashes
  std::string (*text)();     // the translated note
};

// Every note, the first that fits an option is the one shown.
std::span<const OptionNote> OptionNotes();

// The translated note on the option `option` (its long name, without dashes) of the command, or
// empty when it has none.
std::string OptionNoteOf(std::string_view command, std::string_view option);

}  // namespace zt
