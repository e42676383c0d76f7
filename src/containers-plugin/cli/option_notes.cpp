/*
 * Makes the notes that a command's help shows after an option's text. A row's list pairs option
 * names with these functions, not with finished strings, so OptionNoteOf translates only the note
 * it is asked for. Notes that tell a default take it from a freshly made CreateOptions, so they
 * follow a change to that record.
 */
#include "containers-plugin/cli/option_notes.h"

#include <utility>

#include "containers-plugin/commands/group/group_create_options.h"
#include "containers-plugin/i18n/i18n.h"

namespace zt {

namespace {

std::string DefaultNote(std::string value) { return T("(default {{.Default}})", {{"Default", std::move(value)}}); }

// The words true and false stay untranslated, as they are values and not prose.
std::string TruthDefaultNote(bool value) { return DefaultNote(value ? "true" : "false"); }

}  // namespace

std::string RequiredNote() { return T("(required)"); }
std::string RouteNote() { return T("(default: no route; a route needs both -n and -d)"); }

std::string MemoryNote() {
  std::string sizes;
  // Only the first size goes without a blank before it, so 64 and 128 give "64 128".
  for (int size : kMemFlavors) sizes += (sizes.empty() ? "" : " ") + std::to_string(size);
  return T("(MB; default {{.Default}}; one of {{.Sizes}})",
           {{"Default", std::to_string(CreateOptions{}.memory)}, {"Sizes", sizes}});
}

std::string EnvNote() { return T("(KEY=VALUE; repeatable)"); }
std::string EnvFileNote() { return T("(a file of KEY=VALUE lines; repeatable)"); }
std::string PublishNote() { return T("(one port number, for example 80; default: none)"); }
std::string VolumeNote() { return T("(VOLUME_NAME:PATH; repeatable)"); }
// The record holds min and desired as text, so they are passed on as they are; memory is a number
// and needs to_string.
std::string MinDefaultNote() { return DefaultNote(CreateOptions{}.min); }
std::string MaxDefaultNote() { return T("(default: the desired count)"); }
std::string DesiredDefaultNote() { return DefaultNote(CreateOptions{}.desired); }
std::string AutoRecoveryDefaultNote() { return TruthDefaultNote(CreateOptions{}.autoRecovery); }
std::string AntiAffinityDefaultNote() { return TruthDefaultNote(CreateOptions{}.antiAffinity); }
std::string PublishAllDefaultNote() { return TruthDefaultNote(CreateOptions{}.publishAll); }
std::string BindNote() { return T("(the name of a service instance)"); }
std::string UnchangedNote() { return T("(default: unchanged)"); }
std::string ReplacedEnvNote() { return T("(KEY=VALUE; repeatable; replaces all of the group's variables)"); }
std::string RouteHostNote() { return T("(default: none; the route is then the domain alone)"); }
std::string InitHostNote() { return T("(default: the containers API host of the current target)"); }

std::string OptionNoteOf(const CommandRow& row, std::string_view option) {
  // The row's own notes come first, so one given there for "format" would win over the shared
  // default below.
  for (const OptionNote& note : row.optionNotes) {
    if (note.option == option) return note.text();
  }
  // The output format is the same choice wherever it is offered.
  if (option == "format") return DefaultNote("text");
  // CommandHelp takes an empty note as none and then adds no blank after the help text.
  return {};
}

}  // namespace zt
