/*
 * Keeps the example command lines in one constant table and renders those of a single command as a
 * block of help text. ExamplesBlockOf walks the whole table, picks the entries whose command
 * matches and translates their purposes as it goes. The order of the table is therefore the order
 * shown.
 */
#include "containers-plugin/help_examples.h"

#include <array>

#include "containers-plugin/i18n/i18n.h"

namespace zt {

namespace {

// Names, images and addresses are made up; addresses come from the range kept for documentation.
constexpr auto kExamples = std::to_array<CommandExample>({
    {"group-create", N_("Two instances of nginx with 512 MB each, serving port 80"),
     "skyloft zt group-create --name web -m 512 -p 80 --desired 2 nginx:latest"},
    {"group-create", N_("With variables from the command line and a file, at the route web.example.net"),
     "skyloft zt group-create --name web -e MODE=prod --env-file web.env -n web -d example.net nginx:latest"},
    {"group-create", N_("With the volume data mounted at /var/data"),
     "skyloft zt group-create --name db -v data:/var/data postgres:16"},
    {"group-update", N_("Between 2 and 6 instances, 4 of them now"),
     "skyloft zt group-update --min 2 --max 6 --desired 4 web"},
    {"group-update", N_("Replace all the group's variables with these two"),
     "skyloft zt group-update -e MODE=prod -e LOG=debug web"},
    {"group-remove", N_("Remove the groups web and db"), "skyloft zt group-remove web db"},
    {"group-remove", N_("Force the removal (options come before the names)"), "skyloft zt group-remove -f web"},
    {"route-map", N_("Reach the group web at web.example.net"), "skyloft zt route-map -n web -d example.net web"},
    {"route-map", N_("Check the group's routes"), "skyloft zt group-inspect web"},
    {"ip-request", N_("Request a public IP address"), "skyloft zt ip-request"},
    {"ip-request", N_("Print only the address, for a script"), "skyloft zt ip-request -q"},
    {"ip-bind", N_("Find the ID of a container instance of the group web"), "skyloft zt group-instances web"},
    {"ip-bind", N_("Bind the address to that instance"), "skyloft zt ip-bind 198.51.100.7 4f1c2a9be07d"},
    {"volume-create", N_("A volume named data"), "skyloft zt volume-create data"},
    {"volume-create", N_("A volume named shared on the file system fs1"), "skyloft zt volume-create shared fs1"},
    {"volume-create", N_("Mount it in a new group"),
     "skyloft zt group-create --name web -v data:/srv/data nginx:latest"},
    {"volume-fs-create", N_("A file system of 20 GB with 4 I/O operations per second per GB"),
     "skyloft zt volume-fs-create fs1 20 4"},
    {"volume-fs-create", N_("List the sizes and rates you can order"), "skyloft zt volume-fs-flavors"},
    {"wait-status", N_("Wait until the container web-1 is no longer in transition"), "skyloft zt wait-status web-1"},
    {"wait-status", N_("List the containers of the group web to wait for"), "skyloft zt group-instances web"},
    {"groups", N_("List the groups"), "skyloft zt groups"},
    {"groups", N_("Only their IDs, one a line"), "skyloft zt groups -q"},
    {"groups", N_("One JSON object a line, for scripts"), "skyloft zt groups --format json"},
    {"info", N_("The space's limits and what it uses"), "skyloft zt info"},
    {"info", N_("The same as JSON, for scripts"), "skyloft zt info --format json"},
});

}  // namespace

// The span views static storage, so it stays valid for the whole run; the purposes in it are still
// untranslated message IDs.
std::span<const CommandExample> CommandExamples() { return kExamples; }

std::string ExamplesBlockOf(std::string_view command) {
  std::string block;
  for (const CommandExample& example : kExamples) {
    // The comparison is exact, so a new entry must carry the command word precisely as callers
    // pass it, or it does not show.
    if (example.command != command) continue;
    // The block is empty only until the first match, so the heading is written once, and not at
    // all for a command without examples.
    if (block.empty()) {
      block = T("EXAMPLES:");
      block += '\n';
    }
    // An example takes two lines, both indented by three spaces: untranslated, "# Request a public
    // IP address" and below it "skyloft zt ip-request".
    block += "   # " + T(example.purpose) + "\n   ";
    block += example.line;
    block += '\n';
  }
  // The test keeps the result for a command without examples truly empty. For "ip-request", with
  // two examples, the block is the heading, four lines and an empty one.
  if (!block.empty()) block += '\n';
  return block;
}

}  // namespace zt
