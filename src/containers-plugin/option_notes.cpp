/*
 * Pairs command options with functions that build their help notes. OptionNoteOf scans the table
 * and calls the function of the first match, so a note is translated when it is asked for.
 * Defaults come from a freshly constructed CreateOptions, while fixed texts go straight to T.
 */
#include "containers-plugin/option_notes.h"

#include <array>

#include "containers-plugin/commands/group_create_options.h"
#include "containers-plugin/i18n/i18n.h"

namespace zt {

namespace {

// Defaults are read from the option records themselves, so a note cannot tell another value
// than the one the command uses.
std::string DefaultNote(std::string value) { return T("(default {{.Default}})", {{"Default", std::move(value)}}); }

std::string MemoryNote() {
  std::string sizes;
  // The blank goes before each size but the first, so 64 and 128 give "64 128" with nothing
  // trailing.
  for (int size : kMemFlavors) sizes += (sizes.empty() ? "" : " ") + std::to_string(size);
  return T("(MB; default {{.Default}}; one of {{.Sizes}})",
           {{"Default", std::to_string(CreateOptions{}.memory)}, {"Sizes", sizes}});
}

// The member pointer selects which bool of a default-constructed CreateOptions to read, so one
// function serves all the switches.
std::string TruthNote(bool CreateOptions::*member) { return DefaultNote(CreateOptions{}.*member ? "true" : "false"); }

std::string RouteNote() { return T("(default: no route; a route needs both -n and -d)"); }
std::string UnchangedNote() { return T("(default: unchanged)"); }

// OptionNote holds a bare function pointer, so a lambda here must capture nothing. The table
// stores functions instead of texts because the texts depend on the locale, which is known only at
// run time.
constexpr auto kNotes = std::to_array<OptionNote>({
    {"group-create", "name", [] { return T("(required)"); }},
    {"group-create", "hostname", RouteNote},
    {"group-create", "domain", RouteNote},
    {"group-create", "memory", MemoryNote},
    {"group-create", "env", [] { return T("(KEY=VALUE; repeatable)"); }},
    {"group-create", "env-file", [] { return T("(a file of KEY=VALUE lines; repeatable)"); }},
    {"group-create", "publish", [] { return T("(one port number, for example 80; default: none)"); }},
    {"group-create", "volume", [] { return T("(VOLUME_NAME:PATH; repeatable)"); }},
    {"group-create", "min", [] { return DefaultNote(CreateOptions{}.min); }},
    {"group-create", "max", [] { return T("(default: the desired count)"); }},
    {"group-create", "desired", [] { return DefaultNote(CreateOptions{}.desired); }},
    {"group-create", "auto", [] { return TruthNote(&CreateOptions::autoRecovery); }},
    {"group-create", "anti", [] { return TruthNote(&CreateOptions::antiAffinity); }},
    {"group-create", "P", [] { return TruthNote(&CreateOptions::publishAll); }},
    {"group-create", "bind", [] { return T("(the name of a service instance)"); }},
    {"group-update", "min", UnchangedNote},
    {"group-update", "max", UnchangedNote},
    {"group-update", "desired", UnchangedNote},
    {"group-update", "e", [] { return T("(KEY=VALUE; repeatable; replaces all of the group's variables)"); }},
    {"route-map", "hostname", [] { return T("(default: none; the route is then the domain alone)"); }},
    {"route-unmap", "hostname", [] { return T("(default: none; the route is then the domain alone)"); }},
    {"init", "host", [] { return T("(default: the containers API host of the current target)"); }},
    {"", "format", [] { return DefaultNote("text"); }},
});

}  // namespace

std::span<const OptionNote> OptionNotes() { return kNotes; }

std::string OptionNoteOf(std::string_view command, std::string_view option) {
  for (const OptionNote& note : kNotes) {
    // An empty command fits every command, so a command's own note on "format" would have to stand
    // before the general entry to be shown. "name" of "group-update" fits no entry and yields the
    // empty string.
    if ((note.command.empty() || note.command == command) && note.option == option) return note.text();
  }
  return {};
}

}  // namespace zt
