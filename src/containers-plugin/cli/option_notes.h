// What an option's help text leaves out, shown after it in a command's help: its default, its
// unit and the form of its value ("Memory (MB; default 256; one of 64 128 ... 16384)"). The help
// texts themselves stay as they are: the option list after a parse error shows them alone. A
// command's row (command_table.cpp) names its notes.
#pragma once

#include <string>
#include <string_view>

#include "containers-plugin/cli/command_table.h"

namespace zt {

// The texts, translated when called; defaults are read from the option records themselves, so a
// note cannot tell another value than the one the command uses.
std::string RequiredNote();
std::string RouteNote();
std::string MemoryNote();
std::string EnvNote();
std::string EnvFileNote();
std::string PublishNote();
std::string VolumeNote();
std::string MinDefaultNote();
std::string MaxDefaultNote();
std::string DesiredDefaultNote();
std::string AutoRecoveryDefaultNote();
std::string AntiAffinityDefaultNote();
std::string PublishAllDefaultNote();
std::string BindNote();
std::string UnchangedNote();
std::string ReplacedEnvNote();
std::string RouteHostNote();
std::string InitHostNote();

inline constexpr OptionNote kGroupCreateOptionNotes[] = {
    {"name", RequiredNote},
    {"hostname", RouteNote},
    {"domain", RouteNote},
    {"memory", MemoryNote},
    {"env", EnvNote},
    {"env-file", EnvFileNote},
    {"publish", PublishNote},
    {"volume", VolumeNote},
    {"min", MinDefaultNote},
    {"max", MaxDefaultNote},
    {"desired", DesiredDefaultNote},
    {"auto", AutoRecoveryDefaultNote},
    {"anti", AntiAffinityDefaultNote},
    {"P", PublishAllDefaultNote},
    {"bind", BindNote},
};
inline constexpr OptionNote kGroupUpdateOptionNotes[] = {
    {"min", UnchangedNote},
    {"max", UnchangedNote},
    {"desired", UnchangedNote},
    {"e", ReplacedEnvNote},
};
inline constexpr OptionNote kRouteOptionNotes[] = {{"hostname", RouteHostNote}};  // route-map, route-unmap
inline constexpr OptionNote kInitOptionNotes[] = {{"host", InitHostNote}};

// The translated note on the row's option `option` (its long name, without dashes): the row's own,
// else the one every command's option of that name has (--format); empty when there is none.
std::string OptionNoteOf(const CommandRow& row, std::string_view option);

}  // namespace zt
