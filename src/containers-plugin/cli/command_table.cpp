/*
 * Holds the plug-in's commands as one compile-time table and answers questions about it: which row
 * a typed line means, what its usage, description and options are, and in which order help lists
 * the names. A static_assert ties the table to the separate overview list, so the two cannot drift
 * apart. RouteCommand takes an exact name first and the leading words of the line second, while
 * FindCommand knows exact names only. Texts are translated when they are asked for, and option
 * sets are built afresh from the row's factory on each request. The rows and lists handed out live
 * in static storage.
 */
#include "containers-plugin/cli/command_table.h"

#include <algorithm>
#include <array>

#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/commands/options.h"
#include "containers-plugin/cli/help_examples.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/cli/option_notes.h"

namespace zt {

namespace {

// The catalogue order is what the host lists; each name occurs once. Routing tries the rows in
// this order, after a row named exactly as typed. Rows name only the fields that differ from the
// defaults of CommandRow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// A row's fields are packed as a table, a few to a line, which the formatter would spread out.
// clang-format off
constexpr auto kCommands = std::to_array<CommandRow>({
    {.name = "attach", .description = N_("Attach to a running container (docker is required)"),
     .usage = N_("skyloft zt attach [OPTIONS] CONTAINER"), .overviewDescription = N_("Attach to a running container"),
     .docker = true, .handler = ZtDocker},
    {.name = "build", .description = N_("Build an image from a Dockerfile (docker is required)"),
     .usage = N_("skyloft zt build [--tag|-t TAG_NAME] [--no-cache] [--pull] [--quiet] DOCKER_FILE_PATH"),
     .overviewDescription = N_("Build an image from a Dockerfile"), .docker = true, .minOperands = 1,
     .handler = ZtDocker},
    {.name = "cp",
     .description = N_("Copy files/folders between a container and the local filesystem (docker is required)"),
     .usage = N_("skyloft zt cp [OPTIONS] CONTAINER:SRC_PATH DEST_PATH|-\n"
                 "   skyloft zt cp [OPTIONS] SRC_PATH|- CONTAINER:DEST_PATH"),
     .overviewDescription = N_("Copy files/folders between a container and the local filesystem"), .docker = true,
     .handler = ZtDocker},
    {.name = "cpi", .description = N_("Copy image"), .usage = N_("skyloft zt cpi SOURCE_IMAGE DESTINATION_IMAGE"),
     .minOperands = 2, .maxOperands = 2, .handler = CopyImage},
    {.name = "create", .description = N_("Create a new container (docker is required)"),
     .usage = N_("skyloft zt create [OPTIONS] IMAGE [COMMAND] [ARGUMENTS...]"),
     .overviewDescription = N_("Create a new container"), .docker = true, .handler = ZtDocker},
    {.name = "exec", .description = N_("Run a command in a running container (docker is required)"),
     .usage = N_("skyloft zt exec [OPTIONS] CONTAINER COMMAND [ARGUMENTS...]"),
     .overviewDescription = N_("Run a command in a running container"), .docker = true, .handler = ZtDocker},
    {.name = "groups", .description = N_("List all container groups"), .usage = "skyloft zt groups [-q]",
     .fixedUsage = true, .handler = GroupList, .options = OptionsOf<ListOptions, DeclareGroupListOptions>,
     .examples = kGroupListExamples},
    {.name = "group-inspect", .description = N_("View the info of specified container group"),
     .usage = N_("skyloft zt group-inspect GROUP_NAME"), .minOperands = 1, .maxOperands = 1,
     .handler = GroupInspect, .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "group-instances", .description = N_("List instances of specified container group"),
     .usage = N_("skyloft zt group-instances GROUP_NAME"), .minOperands = 1, .handler = GroupInstances,
     .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "group-create", .description = N_("Create a new container group"),
     .usage = N_("skyloft zt group-create --name GROUP_NAME [--memory,-m MEMORY_SIZE] [-n,--hostname HOSTNAME] "
                 "[-d,--domain DOMAIN] [--env,-e ENV_KEY=ENV_VAL] [--env-file ENVIRONMENT_VARIABLE_FILE] "
                 "[--publish,-p PORT] [-P false|true] [--volume,-v VOLUME_NAME] [--min MIN_INSTANCE_COUNT] "
                 "[--max MAX_INSTANCE_COUNT] [--desired DESIRED_INSTANCE_COUNT] [--anti false|true] "
                 "[--bind SERVICE_INSTANCE_NAME] IMAGE_NAME [COMMAND [COMMAND ...]]"), .minOperands = 1,
     .privilegedFrom = 2, .commandAfterFirstOperand = true, .handler = GroupCreate,
     .options = OptionsOf<CreateOptions, DeclareGroupCreateOptions>, .examples = kGroupCreateExamples,
     .optionNotes = kGroupCreateOptionNotes},
    {.name = "group-update", .description = N_("Update an existing container group"),
     .usage = N_("skyloft zt group-update [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] "
                 "[--desired DESIRED_INSTANCE_COUNT] [-e ENV_KEY=ENV_VAL] GROUP_NAME"), .minOperands = 1,
     .maxOperands = 1, .handler = GroupUpdate, .options = OptionsOf<GroupUpdateOptions, DeclareGroupUpdateOptions>,
     .examples = kGroupUpdateExamples, .optionNotes = kGroupUpdateOptionNotes},
    {.name = "group-remove", .description = N_("Remove a container group"),
     .usage = N_("skyloft zt group-remove GROUP_NAME [GROUP_NAME2 [...]] [--force, -f]"), .minOperands = 1,
     .handler = GroupRemove, .options = OptionsOf<ForceOptions, DeclareGroupRemoveOptions>,
     .examples = kGroupRemoveExamples},
    {.name = "images", .description = N_("List images (docker is required)"),
     .usage = N_("skyloft zt images [COMMAND OPTIONS] [ARGUMENTS...]"), .overviewDescription = N_("List images"),
     .docker = true, .handler = ZtDocker},
    {.name = "inspect",
     .description = N_("Return low-level information on a container or image (docker is required)"),
     .usage = N_("skyloft zt inspect [OPTIONS] CONTAINER|IMAGE [CONTAINER|IMAGE...]"),
     .overviewDescription = N_("Return low-level information on a container or image"), .docker = true,
     .handler = ZtDocker},
    {.name = "info", .description = N_("Display information about Zanthe Containers"), .usage = "skyloft zt info",
     .fixedUsage = true, .handler = GetInfo, .options = OptionsOf<FormatOptions, DeclareFormatOptions>,
     .examples = kInfoExamples},
    {.name = "init", .description = N_("Initialize Zanthe Containers CLI"), .usage = "skyloft zt init",
     .fixedUsage = true, .handler = Init, .options = OptionsOf<InitOptions, DeclareInitOptions>,
     .optionNotes = kInitOptionNotes},
    {.name = "ips", .description = N_("List all IP addresses"), .usage = "skyloft zt ips [-q]", .fixedUsage = true,
     .handler = IPList, .options = OptionsOf<ListOptions, DeclareIPListOptions>},
    {.name = "ip-request", .description = N_("Request an IP address"), .usage = "skyloft zt ip-request [-q]",
     .fixedUsage = true, .handler = IPRequest, .options = OptionsOf<QuietOptions, DeclareIPRequestOptions>,
     .examples = kIPRequestExamples},
    {.name = "ip-release", .description = N_("Release an IP address"),
     .usage = N_("skyloft zt ip-release IP_ADDRESS [IP_ADDRESS2 [...]]"), .minOperands = 1, .handler = IPRelease},
    {.name = "ip-bind", .description = N_("Bind an IP address to a container instance"),
     .usage = N_("skyloft zt ip-bind IP_ADDRESS CONTAINER_INSTANCE_ID"), .minOperands = 2, .maxOperands = 2,
     .handler = IPBind, .examples = kIPBindExamples},
    {.name = "ip-unbind", .description = N_("Unbind an IP address from a container instance"),
     .usage = N_("skyloft zt ip-unbind IP_ADDRESS CONTAINER_INSTANCE_ID"), .minOperands = 2, .maxOperands = 2,
     .handler = IPUnbind},
    {.name = "kill", .description = N_("Kill a running container (docker is required)"),
     .usage = N_("skyloft zt kill [OPTIONS] CONTAINER [CONTAINER...]"),
     .overviewDescription = N_("Kill a running container"), .docker = true, .handler = ZtDocker},
    {.name = "logs", .description = N_("Fetch the logs of a container (docker is required)"),
     .usage = N_("skyloft zt logs [OPTIONS] CONTAINER"), .overviewDescription = N_("Fetch the logs of a container"),
     .docker = true, .handler = ZtDocker},
    {.name = "namespace-get", .description = N_("Get current container namespace"),
     .usage = "skyloft zt namespace-get", .fixedUsage = true, .handler = GetNamespace,
     .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "namespace-set", .description = N_("Set container namespace"),
     .usage = N_("skyloft zt namespace-set NAMESPACE"), .minOperands = 1, .maxOperands = 1, .handler = SetNamespace,
     .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "pause", .description = N_("Pause all processes within a container (docker is required)"),
     .usage = N_("skyloft zt pause [COMMAND OPTIONS] [ARGUMENTS...]"),
     .overviewDescription = N_("Pause all processes within a container"), .docker = true, .handler = ZtDocker},
    {.name = "port",
     .description = N_("List port mappings or a specific mapping for the contaner (docker is required)"),
     .usage = N_("skyloft zt port [OPTIONS] CONTAINER [PRIVATE_PORT[/PROTOCAL]]"),
     .overviewDescription = N_("List port mappings or a specific mapping for the container"), .docker = true,
     .handler = ZtDocker},
    {.name = "ps", .description = N_("List containers (docker is required)"),
     .usage = N_("skyloft zt ps [COMMAND OPTIONS] [ARGUMENTS...]"), .overviewDescription = N_("List containers"),
     .docker = true, .handler = ZtDocker},
    {.name = "restart", .description = N_("Restart a running container (docker is required)"),
     .usage = N_("skyloft zt restart [COMMAND OPTIONS] [ARGUMENTS...]"),
     .overviewDescription = N_("Restart a running container"), .docker = true, .handler = ZtDocker},
    {.name = "rename", .description = N_("Rename a container (docker is required)"),
     .usage = N_("skyloft zt rename OLD_NAME NEW_NAME"), .overviewDescription = N_("Rename a container"),
     .docker = true, .handler = ZtDocker},
    {.name = "route-map", .description = N_("Map a route to container group"),
     .usage = N_("skyloft zt route-map [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME"), .minOperands = 1,
     .maxOperands = 1, .handler = RouteMap, .options = OptionsOf<RouteOptions, DeclareRouteOptions>,
     .examples = kRouteMapExamples, .optionNotes = kRouteOptionNotes},
    {.name = "route-unmap", .description = N_("Unmap a route from container group"),
     .usage = N_("skyloft zt route-unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME"),
     .minOperands = 1, .maxOperands = 1, .handler = RouteUnmap, .options = OptionsOf<RouteOptions, DeclareRouteOptions>,
     .optionNotes = kRouteOptionNotes},
    {.name = "reprovision", .description = N_("Delete a space from the Zanthe Containers service and recreate it"),
     .usage = N_("skyloft zt reprovision [TARGET_CLOUD_ID] [--force, -f]"), .handler = ReprovisionSpace,
     .options = OptionsOf<ForceOptions, DeclareProvisionOptions>},
    {.name = "unprovision", .description = N_("Delete a space from the Zanthe Containers service"),
     .usage = N_("skyloft zt unprovision [--force, -f]"), .handler = UnprovisionSpace,
     .options = OptionsOf<ForceOptions, DeclareProvisionOptions>},
    {.name = "rm", .description = N_("Remove one or more containers (docker is required)"),
     .usage = N_("skyloft zt rm CONTAINER_INSTANCE_IDs..."),
     .overviewDescription = N_("Remove one or more containers"), .docker = true, .handler = ZtDocker},
    {.name = "rmi", .description = N_("Remove one or more images (docker is required)"),
     .usage = N_("skyloft zt rmi IMAGE_NAMES..."), .overviewDescription = N_("Remove one or more images"),
     .docker = true, .handler = ZtDocker},
    {.name = "run", .description = N_("Run a command in a new container (docker is required)"),
     .usage = N_("skyloft zt run [COMMAND OPTIONS] [ARGUMENTS...]"),
     .overviewDescription = N_("Run a command in a new container"), .docker = true, .privilegedFrom = 1,
     .handler = DockerRun},
    {.name = "start", .description = N_("Start a stopped container (docker is required)"),
     .usage = N_("skyloft zt start [COMMAND OPTIONS] [ARGUMENTS...]"),
     .overviewDescription = N_("Start a stopped container"), .docker = true, .handler = ZtDocker},
    {.name = "service-bind", .description = N_("Add a service to a running container group"),
     .usage = N_("skyloft zt service-bind GROUP_NAME SERVICE_NAME"), .minOperands = 2, .maxOperands = 2,
     .handler = ServiceBind},
    {.name = "service-unbind", .description = N_("Remove a service from a running container group"),
     .usage = N_("skyloft zt service-unbind GROUP_NAME SERVICE_NAME"), .minOperands = 2, .maxOperands = 2,
     .handler = ServiceUnbind},
    {.name = "stats",
     .description = N_("Display a live stream of container(s) resource usage statistics (docker is required)"),
     .usage = N_("skyloft zt stats [OPTIONS] CONTAINER [CONTAINER...]"),
     .overviewDescription = N_("Display a live stream of container(s) resource usage statistics"), .docker = true,
     .handler = ZtDocker},
    {.name = "stop", .description = N_("Stop a running container (docker is required)"),
     .usage = N_("skyloft zt stop [COMMAND OPTIONS] [ARGUMENTS...]"),
     .overviewDescription = N_("Stop a running container"), .docker = true, .handler = ZtDocker},
    {.name = "top", .description = N_("Display the running processes of a container (docker is required)"),
     .usage = N_("skyloft zt top [OPTIONS] CONTAINER [ps OPTIONS]"),
     .overviewDescription = N_("Display the running processes of a container"), .docker = true, .handler = ZtDocker},
    {.name = "unpause", .description = N_("Unpause a paused container (docker is required)"),
     .usage = N_("skyloft zt unpause [COMMAND OPTIONS] [ARGUMENTS...]"),
     .overviewDescription = N_("Unpause a paused container"), .docker = true, .handler = ZtDocker},
    {.name = "version", .description = N_("Show the Docker version information (docker is required)"),
     .usage = "skyloft zt version", .fixedUsage = true,
     .overviewDescription = N_("Show the Docker version information"), .docker = true, .handler = ZtDocker},
    {.name = "volumes", .description = N_("List all volumes"), .usage = "skyloft zt volumes [-table]",
     .fixedUsage = true, .handler = VolumeList, .options = OptionsOf<VolumeListOptions, DeclareVolumeListOptions>},
    {.name = "volume-inspect", .description = N_("View the info of specified volume"),
     .usage = N_("skyloft zt volume-inspect VOLUME_NAME [spaceId]"), .minOperands = 1, .maxOperands = 2,
     .handler = VolumeInspect, .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "volume-create", .description = N_("Create a new volume"),
     .usage = N_("skyloft zt volume-create VOLUME_NAME [FILESYSTEM_NAME]"), .minOperands = 1, .handler = VolumeCreate,
     .options = OptionsOf<FormatOptions, DeclareFormatOptions>, .examples = kVolumeCreateExamples},
    {.name = "volume-remove", .description = N_("Remove a volume"),
     .usage = N_("skyloft zt volume-remove VOLUME_NAME"), .minOperands = 1, .maxOperands = 1, .handler = VolumeRemove},
    {.name = "volume-fs", .description = N_("List filesystems"), .usage = "skyloft zt volume-fs", .fixedUsage = true,
     .handler = VolumeFsList, .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "volume-fs-create", .description = N_("Create a new filesystem"),
     .usage = N_("skyloft zt volume-fs-create FILESYSTEM_NAME FILESYSTEM_SIZE FILESYSTEM_IO_PER_SECOND\n\n"
                 "POSITIONAL ARGUMENTS:\n\n"
                 "   FILESYSTEM_NAME: filesystem name\n"
                 "   FILESYSTEM_SIZE: filesystem size in GB (Use 'skyloft zt volume-fs-flavors' to listdown all valid "
                 "sizes)\n"
                 "   FILESYSTEM_IO_PER_SECOND: filesystem I/O per second per GB "
                 "(permissible values are 0.25, 2 and 4)"), .minOperands = 3, .maxOperands = 3,
     .handler = VolumeFsCreate, .examples = kVolumeFsCreateExamples},
    {.name = "volume-fs-remove", .description = N_("Remove a filesystem"),
     .usage = N_("skyloft zt volume-fs-remove FILESYSTEM_NAME"), .minOperands = 1, .maxOperands = 1,
     .handler = VolumeFsRemove},
    {.name = "volume-fs-inspect", .description = N_("Inspect a filesystem"),
     .usage = N_("skyloft zt volume-fs-inspect FILESYSTEM_NAME"), .minOperands = 1, .maxOperands = 1,
     .handler = VolumeFsInspect, .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "volume-fs-flavors", .description = N_("List filesystem flavors"),
     .usage = "skyloft zt volume-fs-flavors", .fixedUsage = true,
     .handler = VolumeFsFlavorList,
     .options = OptionsOf<FormatOptions, DeclareFormatOptions>},
    {.name = "volume-space-add", .description = N_("Add a space to a volume"),
     .usage = "skyloft zt volume-space-add VOLUME_NAME SPACE_NAME [SPACE2_NAME [...]]", .fixedUsage = true,
     .minOperands = 2, .handler = VolumeAddSpace},
    {.name = "volume-space-remove", .description = N_("Remove a space from a volume"),
     .usage = "skyloft zt volume-space-remove VOLUME_NAME SPACE_NAME [SPACE2_NAME [...]]", .fixedUsage = true,
     .minOperands = 2, .handler = VolumeRemoveSpace},
    {.name = "wait",
     .description = N_("Block until a container stops, then print its exit code (docker is required)"),
     .usage = N_("skyloft zt wait [OPTIONS] CONTAINER [CONTAINER...]"),
     .overviewDescription = N_("Block until a container stops, then print its exit code"), .docker = true,
     .handler = ZtDocker},
    {.name = "wait-status",
     .description = N_("Wait for a single container or container group to reach a non-transient state"),
     .usage = N_("skyloft zt wait-status [NAME]"), .minOperands = 1, .onlyAsTyped = true, .handler = WaitStatus,
     .examples = kWaitStatusExamples},
    {.name = "devinit", .usage = "skyloft zt devinit --host HOST", .fixedUsage = true, .hidden = true,
     .handler = DevInit, .options = OptionsOf<DevInitOptions, DeclareDevInitOptions>},
    {.name = "help", .description = N_("Show help of Zanthe Containers plug-in"),
     .usage = N_("skyloft zt help COMMAND"), .needsLogin = false, .onlyAsTyped = true, .handler = Help},
    {.name = "*", .fixedUsage = true},
});
// clang-format on
#pragma GCC diagnostic pop

// The commands the help overview lists, in its order (help itself closes the list on its own).
constexpr auto kOverviewOrder = std::to_array<std::string_view>({
    "attach",
    "build",
    "cp",
    "cpi",
    "create",
    "exec",
    "groups",
    "group-inspect",
    "group-instances",
    "group-create",
    "group-update",
    "group-remove",
    "images",
    "inspect",
    "info",
    "init",
    "ips",
    "ip-request",
    "ip-release",
    "ip-bind",
    "ip-unbind",
    "kill",
    "logs",
    "namespace-get",
    "namespace-set",
    "pause",
    "port",
    "ps",
    "rename",
    "reprovision",
    "restart",
    "rm",
    "rmi",
    "run",
    "route-map",
    "route-unmap",
    "start",
    "stats",
    "service-bind",
    "service-unbind",
    "stop",
    "top",
    "unpause",
    "unprovision",
    "volumes",
    "volume-inspect",
    "volume-create",
    "volume-remove",
    "volume-space-add",
    "volume-space-remove",
    "volume-fs",
    "volume-fs-create",
    "volume-fs-remove",
    "volume-fs-inspect",
    "volume-fs-flavors",
    "version",
    "wait",
    "wait-status",
});

// Looks at every row, the hidden one and the catch-all included, so a name that exists but must
// not be listed passes here and is caught by the second loop of OverviewMatchesTable.
constexpr bool InTable(std::string_view name) {
  return std::ranges::find(kCommands, name, &CommandRow::name) != kCommands.end();
}

// Every name of the overview is a row's, once; every command the host offers but help and the
// catch-all is in it. A row added to one list and not to the other fails the build.
constexpr bool OverviewMatchesTable() {
  // First direction, from the overview to the table: a misspelt name has no row, and a name
  // written twice is counted as 2; either ends the check with false.
  for (std::string_view name : kOverviewOrder) {
    if (!InTable(name) || std::ranges::count(kOverviewOrder, name) != 1) return false;
  }
  // Second direction, from the table to the overview, which the first loop cannot cover: it sees
  // only names that are already listed.
  for (const CommandRow& row : kCommands) {
    const bool listed = std::ranges::find(kOverviewOrder, row.name) != kOverviewOrder.end();
    // (By name, not by handler: a function's address is no constant in every build, the
    // sanitizers' among them.)
    const bool offered = !row.hidden && row.name != "*" && row.name != "help";
    // Comparing the two flags catches both mistakes. Dropping "wait" from the overview gives
    // listed false and offered true; adding the hidden "devinit" gives listed true and offered
    // false.
    if (listed != offered) return false;
  }
  return true;
}
// Evaluated by the compiler, so it costs nothing at run time. The message does not say which name
// is at fault: after adding, renaming or hiding a row, compare that row's name with
// kOverviewOrder.
static_assert(OverviewMatchesTable(), "kOverviewOrder must list every offered command but help once");

// None of these words is the name or the main word of a row, so FindCommand returns null for each
// of them and callers get them through DockerOnlyWords instead. The build check compares only
// kCommands with kOverviewOrder; when a row is added under one of these names, the word has to be
// taken out here by hand.
constexpr auto kDockerOnlyWords = std::to_array<std::string_view>({
    "daemon",
    "commit",
    "diff",
    "events",
    "export",
    "history",
    "import",
    "load",
    "login",
    "logout",
    "network",
    "pull",
    "push",
    "search",
    "save",
    "tag",
    "update",
});

// "group-create" is the main word "group" and the sub-word "create"; "groups" has no sub-word.
std::string_view MainWord(std::string_view name) { return name.substr(0, name.find('-')); }
// The cut is at the first dash only, so the rest may contain dashes itself: "volume-fs-create" is
// the main word "volume" and the sub-word "fs-create".
std::string_view SubWord(std::string_view name) {
  const std::size_t dash = name.find('-');
  // The case without a dash needs its own branch: npos + 1 wraps around to 0, and substr(0) would
  // return the whole name, so "groups" would seem to need a second word "groups".
  return dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);
}

// Compares the row with the first one or two words of the line and ignores the rest, which are
// options and operands. The words "group", "create", "web" match the row "group-create"; the
// single word "group-create" does not, because it differs from the main word "group", and is left
// to the exact comparison in RouteCommand.
bool MatchesWords(const CommandRow& row, const Args& line) {
  // The test for an empty line has to come first, as line[0] may not be read without a word.
  if (line.empty() || line[0] != MainWord(row.name)) return false;
  const std::string_view sub = SubWord(row.name);
  // A row without a sub-word matches on its first word alone, whatever follows. A row with one
  // needs the whole sub-word as a single second word: "volume fs-create" matches
  // "volume-fs-create", while "volume fs create" matches "volume-fs" and leaves "create" as an
  // operand.
  return sub.empty() || (line.size() >= 2 && line[1] == sub);
}

// Keeps an absent text absent instead of looking up an empty id. The rows "devinit" and "*" have
// no description, so their result is the empty string.
std::string TranslatedOrEmpty(std::string_view id) { return id.empty() ? std::string() : T(id); }

}  // namespace

// Gives out the whole table in catalogue order, with the hidden "devinit" and the catch-all "*"
// among the rows. A caller that shows the rows to users has to filter by hidden itself. The span
// refers to a static array and stays valid for the whole run.
std::span<const CommandRow> Commands() { return kCommands; }

std::span<const std::string_view> DockerOnlyWords() { return kDockerOnlyWords; }

// The names come without "help", which the build check keeps out of the list, so whoever prints
// the overview has to add that line separately.
std::span<const std::string_view> OverviewOrder() { return kOverviewOrder; }

// Depends on a row named "help" being in kCommands, since the result of the lookup is dereferenced
// without a test. The build check skips that name, so it would not notice if the row were removed.
const CommandRow& HelpCommand() { return *FindCommand("help"); }

// A row without an options factory, such as "ip-release" or the docker rows, gives an empty list.
// Otherwise the factory builds an option set that is destroyed at the end of the return statement,
// so the descriptions must not refer to anything inside it.
std::vector<OptionHelp> OptionsHelpOf(const CommandRow& row) {
  return row.options == nullptr ? std::vector<OptionHelp>() : row.options()->Flags().Describe();
}

// The name is the bare one, without dashes or "=value": "force" or "f", not "--force". The null
// test must stay on the left, because a row without options has no factory to call. Each call
// builds the whole option set again, so a caller with many words does better to build it once, as
// OptionsFirstLine does.
bool DefinesOption(const CommandRow& row, std::string_view name) {
  return row.options != nullptr && row.options()->Flags().Defines(name);
}

// Finds a row by its full name only: "group-create" is found, "group create" is not. Hidden rows
// and the catch-all are found too, so callers that answer users check hidden themselves. The
// pointer refers to the static table and must not be freed; it is null for an unknown name.
const CommandRow* FindCommand(std::string_view name) {
  // The search stops at the first hit, so if a name stood in two rows, the later row could not be
  // reached by name.
  const auto row = std::ranges::find(kCommands, name, &CommandRow::name);
  // The end test comes before the dereference; &* then turns the iterator into the plain pointer
  // that callers test for null.
  return row == kCommands.end() ? nullptr : &*row;
}

// Chooses the row for a typed command in two full passes, exact names before leading words. They
// cannot be merged: with typed "wait-status" and the words "wait", "status", a single pass would
// stop at "wait", which stands earlier in the table and matches on its first word alone. The rows
// are a parameter, and the pointer returned refers into them, so they have to outlive its use.
const CommandRow* RouteCommand(std::span<const CommandRow> rows, std::string_view typed, const Args& line) {
  for (const CommandRow& row : rows) {
    // A row without a handler cannot be run and is passed over even when its name is typed
    // literally. The catch-all "*" is the one row of the table that names no handler.
    if (row.handler != nullptr && row.name == typed) return &row;
  }
  for (const CommandRow& row : rows) {
    // Here the order of the rows decides, as the first match wins. In the table only "wait" and
    // "wait-status" can compete for the same words; onlyAsTyped takes "wait-status" out of this
    // pass, so "wait status" waits for a container called "status" wherever the two rows stand.
    // The same flag means "help" is reached by its exact name alone.
    if (row.handler != nullptr && !row.onlyAsTyped && MatchesWords(row, line)) return &row;
  }
  // Reached when neither pass finds a runnable row, for instance for an unknown name with an empty
  // line. The caller has to handle null.
  return nullptr;
}

// Gives the full text, which for the docker commands ends in "(docker is required)";
// OverviewDescriptionOf gives the form without that remark.
std::string DescriptionOf(const CommandRow& row) { return TranslatedOrEmpty(row.description); }

std::string OverviewDescriptionOf(const CommandRow& row) {
  // The id is chosen before translating, so one lookup is enough. "kill" has a text of its own for
  // the overview and gives "Kill a running container"; "cpi" has none and falls back to its
  // description, "Copy image".
  return TranslatedOrEmpty(row.overviewDescription.empty() ? row.description : row.overviewDescription);
}

// A usage marked fixedUsage is returned as it is written in the row, and the others go through the
// translation. In the table the fixed ones are the literals without N_, so the marker and the flag
// have to be changed together. A text with several lines carries its own indentation: the second
// line of "cp" starts with the three blanks that FailedWithUsage puts before the first.
std::string UsageOf(const CommandRow& row) {
  return row.fixedUsage ? std::string(row.usage) : TranslatedOrEmpty(row.usage);
}

// An unknown name and a hidden command both give an empty string, so the caller cannot tell them
// apart and does not reveal "devinit". The filter is here and not in UsageOf: a user who runs the
// hidden command with wrong words still sees its usage, because FailedWithUsage passes the row
// itself.
std::string GetUsageForCommand(std::string_view name) {
  const CommandRow* row = FindCommand(name);
  return row != nullptr && !row->hidden ? UsageOf(*row) : std::string();
}

// Applies the same filter as GetUsageForCommand. The catch-all is not hidden and passes it, but
// has no description, so it gives an empty string as well.
std::string GetDescriptionForCommand(std::string_view name) {
  const CommandRow* row = FindCommand(name);
  return row != nullptr && !row->hidden ? DescriptionOf(*row) : std::string();
}

}  // namespace zt
