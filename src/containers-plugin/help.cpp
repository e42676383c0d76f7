#include "containers-plugin/catalogue.h"

#include <array>

#include <fmt/format.h>

#include "base/operator_settings.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/usage.h"
#include "sdk/common/abort.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

struct CatalogueEntry {
  std::string_view name;
  std::string_view description;  // message ID; empty for the catch-all entry
  std::string_view usage;        // message ID unless `fixedUsage`
  bool fixedUsage = false;       // shown as it stands in every locale
};

constexpr bool kFixed = true;

// The order is what the host lists; each name occurs once.
constexpr std::array<CatalogueEntry, 60> kCatalogue = {{
    {"attach", N_("Attach to a running container (docker is required)"), N_("skyloft zt attach [OPTIONS] CONTAINER")},
    {"build", N_("Build an image from a Dockerfile (docker is required)"),
     N_("skyloft zt build [--tag|-t TAG_NAME] [--no-cache] [--pull] [--quiet] DOCKER_FILE_PATH")},
    {"cp", N_("Copy files/folders between a container and the local filesystem (docker is required)"),
     N_("skyloft zt cp [OPTIONS] CONTAINER:SRC_PATH DEST_PATH|-\n   skyloft zt cp [OPTIONS] SRC_PATH|- CONTAINER:DEST_PATH")},
    {"cpi", N_("Copy image"), N_("skyloft zt cpi SOURCE_IMAGE DESTINATION_IMAGE")},
    {"create", N_("Create a new container (docker is required)"),
     N_("skyloft zt create [OPTIONS] IMAGE [COMMAND] [ARGUMENTS...]")},
    {"exec", N_("Run a command in a running container (docker is required)"),
     N_("skyloft zt exec [OPTIONS] CONTAINER COMMAND [ARGUMENTS...]")},
    {"groups", N_("List all container groups"), "skyloft zt groups [-q]", kFixed},
    {"group-inspect", N_("View the info of specified container group"), N_("skyloft zt group-inspect GROUP_NAME")},
    {"group-instances", N_("List instances of specified container group"),
     N_("skyloft zt group-instances GROUP_NAME")},
    {"group-create", N_("Create a new container group"),
     N_("skyloft zt group-create --name GROUP_NAME [--memory,-m MEMORY_SIZE] [-n,--hostname HOSTNAME] "
        "[-d,--domain DOMAIN] [--env,-e ENV_KEY=ENV_VAL] [--env-file ENVIRONMENT_VARIABLE_FILE] "
        "[--publish,-p PORT] [-P false|true] [--volume,-v VOLUME_NAME] [--min MIN_INSTANCE_COUNT] "
        "[--max MAX_INSTANCE_COUNT] [--desired DESIRED_INSTANCE_COUNT] [--anti false|true] "
        "[--bind SERVICE_INSTANCE_NAME] IMAGE_NAME [COMMAND [COMMAND ...]]")},
    {"group-update", N_("Update an existing container group"),
     N_("skyloft zt group-update [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] "
        "[--desired DESIRED_INSTANCE_COUNT] [-e ENV_KEY=ENV_VAL] GROUP_NAME")},
    {"group-remove", N_("Remove a container group"),
     N_("skyloft zt group-remove GROUP_NAME [GROUP_NAME2 [...]] [--force, -f]")},
    {"images", N_("List images (docker is required)"), N_("skyloft zt images [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"inspect", N_("Return low-level information on a container or image (docker is required)"),
     N_("skyloft zt inspect [OPTIONS] CONTAINER|IMAGE [CONTAINER|IMAGE...]")},
    {"info", N_("Display information about Zanthe Containers"), "skyloft zt info", kFixed},
    {"init", N_("Initialize Zanthe Containers CLI"), "skyloft zt init", kFixed},
    {"ips", N_("List all IP addresses"), "skyloft zt ips [-q]", kFixed},
    {"ip-request", N_("Request an IP address"), "skyloft zt ip-request [-q]", kFixed},
    {"ip-release", N_("Release an IP address"), N_("skyloft zt ip-release IP_ADDRESS [IP_ADDRESS2 [...]]")},
    {"ip-bind", N_("Bind an IP address to a container instance"),
     N_("skyloft zt ip-bind IP_ADDRESS CONTAINER_INSTANCE_ID")},
    {"ip-unbind", N_("Unbind an IP address from a container instance"),
     N_("skyloft zt ip-unbind IP_ADDRESS CONTAINER_INSTANCE_ID")},
    {"kill", N_("Kill a running container (docker is required)"),
     N_("skyloft zt kill [OPTIONS] CONTAINER [CONTAINER...]")},
    {"logs", N_("Fetch the logs of a container (docker is required)"), N_("skyloft zt logs [OPTIONS] CONTAINER")},
    {"namespace-get", N_("Get current container namespace"), "skyloft zt namespace-get", kFixed},
    {"namespace-set", N_("Set container namespace"), N_("skyloft zt namespace-set NAMESPACE")},
    {"pause", N_("Pause all processes within a container (docker is required)"),
     N_("skyloft zt pause [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"port", N_("List port mappings or a specific mapping for the contaner (docker is required)"),
     N_("skyloft zt port [OPTIONS] CONTAINER [PRIVATE_PORT[/PROTOCAL]]")},
    {"ps", N_("List containers (docker is required)"), N_("skyloft zt ps [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"restart", N_("Restart a running container (docker is required)"),
     N_("skyloft zt restart [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"rename", N_("Rename a container (docker is required)"), N_("skyloft zt rename OLD_NAME NEW_NAME")},
    {"route-map", N_("Map a route to container group"),
     N_("skyloft zt route-map [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME")},
    {"route-unmap", N_("Unmap a route from container group"),
     N_("skyloft zt route-unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME")},
    {"reprovision", N_("Delete a space from the Zanthe Containers service and recreate it"),
     N_("skyloft zt reprovision [TARGET_CLOUD_ID] [--force, -f]")},
    {"unprovision", N_("Delete a space from the Zanthe Containers service"),
     N_("skyloft zt unprovision [--force, -f]")},
    {"rm", N_("Remove one or more containers (docker is required)"), N_("skyloft zt rm CONTAINER_INSTANCE_IDs...")},
    {"rmi", N_("Remove one or more images (docker is required)"), N_("skyloft zt rmi IMAGE_NAMES...")},
    {"run", N_("Run a command in a new container (docker is required)"),
     N_("skyloft zt run [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"start", N_("Start a stopped container (docker is required)"),
     N_("skyloft zt start [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"service-bind", N_("Add a service to a running container group"),
     N_("skyloft zt service-bind GROUP_NAME SERVICE_NAME")},
    {"service-unbind", N_("Remove a service from a running container group"),
     N_("skyloft zt service-unbind GROUP_NAME SERVICE_NAME")},
    {"stats", N_("Display a live stream of container(s) resource usage statistics (docker is required)"),
     N_("skyloft zt stats [OPTIONS] CONTAINER [CONTAINER...]")},
    {"stop", N_("Stop a running container (docker is required)"),
     N_("skyloft zt stop [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"top", N_("Display the running processes of a container (docker is required)"),
     N_("skyloft zt top [OPTIONS] CONTAINER [ps OPTIONS]")},
    {"unpause", N_("Unpause a paused container (docker is required)"),
     N_("skyloft zt unpause [COMMAND OPTIONS] [ARGUMENTS...]")},
    {"version", N_("Show the Docker version information (docker is required)"), "skyloft zt version", kFixed},
    {"volumes", N_("List all volumes"), "skyloft zt volumes [-table]", kFixed},
    {"volume-inspect", N_("View the info of specified volume"), N_("skyloft zt volume-inspect VOLUME_NAME [spaceId]")},
    {"volume-create", N_("Create a new volume"), N_("skyloft zt volume-create VOLUME_NAME [FILESYSTEM_NAME]")},
    {"volume-remove", N_("Remove a volume"), N_("skyloft zt volume-remove VOLUME_NAME")},
    {"volume-fs", N_("List filesystems"), "skyloft zt volume-fs", kFixed},
    {"volume-fs-create", N_("Create a new filesystem"),
     N_("skyloft zt volume-fs-create FILESYSTEM_NAME FILESYSTEM_SIZE FILESYSTEM_IO_PER_SECOND\n\n"
        "POSITIONAL ARGUMENTS:\n\n"
        "   FILESYSTEM_NAME: filesystem name\n"
        "   FILESYSTEM_SIZE: filesystem size in GB (Use 'skyloft zt volume-fs-flavors' to listdown all valid sizes)\n"
        "   FILESYSTEM_IO_PER_SECOND: filesystem I/O per second per GB (permissible values are 0.25, 2 and 4)")},
    {"volume-fs-remove", N_("Remove a filesystem"), N_("skyloft zt volume-fs-remove FILESYSTEM_NAME")},
    {"volume-fs-inspect", N_("Inspect a filesystem"), N_("skyloft zt volume-fs-inspect FILESYSTEM_NAME")},
    {"volume-fs-flavors", N_("List filesystem flavors"), "skyloft zt volume-fs-flavors", kFixed},
    {"volume-space-add", N_("Add a space to a volume"),
     "skyloft zt volume-space-add VOLUME_NAME SPACE_NAME [SPACE2_NAME [...]]", kFixed},
    {"volume-space-remove", N_("Remove a space from a volume"),
     "skyloft zt volume-space-remove VOLUME_NAME SPACE_NAME [SPACE2_NAME [...]]", kFixed},
    {"wait", N_("Block until a container stops, then print its exit code (docker is required)"),
     N_("skyloft zt wait [OPTIONS] CONTAINER [CONTAINER...]")},
    {"wait-status", N_("Wait for a single container or container group to reach a non-transient state"),
     N_("skyloft zt wait-status [NAME]")},
    {"help", N_("Show help of Zanthe Containers plug-in"), N_("skyloft zt help COMMAND")},
    {"*", "", "", kFixed},
}};

struct OverviewEntry {
  std::string_view entry;        // the command, "(Docker)" when the local docker client runs it
  std::string_view description;  // message ID
};

constexpr std::array<OverviewEntry, 58> kOverview = {{
    {"attach(Docker)", N_("Attach to a running container")},
    {"build(Docker)", N_("Build an image from a Dockerfile")},
    {"cp(Docker)", N_("Copy files/folders between a container and the local filesystem")},
    {"cpi", N_("Copy image")},
    {"create(Docker)", N_("Create a new container")},
    {"exec(Docker)", N_("Run a command in a running container")},
    {"groups", N_("List all container groups")},
    {"group-inspect", N_("View the info of specified container group")},
    {"group-instances", N_("List instances of specified container group")},
    {"group-create", N_("Create a new container group")},
    {"group-update", N_("Update an existing container group")},
    {"group-remove", N_("Remove a container group")},
    {"images(Docker)", N_("List images")},
    {"inspect(Docker)", N_("Return low-level information on a container or image")},
    {"info", N_("Display information about Zanthe Containers")},
    {"init", N_("Initialize Zanthe Containers CLI")},
    {"ips", N_("List all IP addresses")},
    {"ip-request", N_("Request an IP address")},
    {"ip-release", N_("Release an IP address")},
    {"ip-bind", N_("Bind an IP address to a container instance")},
    {"ip-unbind", N_("Unbind an IP address from a container instance")},
    {"kill(Docker)", N_("Kill a running container")},
    {"logs(Docker)", N_("Fetch the logs of a container")},
    {"namespace-get", N_("Get current container namespace")},
    {"namespace-set", N_("Set container namespace")},
    {"pause(Docker)", N_("Pause all processes within a container")},
    {"port(Docker)", N_("List port mappings or a specific mapping for the container")},
    {"ps(Docker)", N_("List containers")},
    {"rename(Docker)", N_("Rename a container")},
    {"reprovision", N_("Delete a space from the Zanthe Containers service and recreate it")},
    {"restart(Docker)", N_("Restart a running container")},
    {"rm(Docker)", N_("Remove one or more containers")},
    {"rmi(Docker)", N_("Remove one or more images")},
    {"run(Docker)", N_("Run a command in a new container")},
    {"route-map", N_("Map a route to container group")},
    {"route-unmap", N_("Unmap a route from container group")},
    {"start(Docker)", N_("Start a stopped container")},
    {"stats(Docker)", N_("Display a live stream of container(s) resource usage statistics")},
    {"service-bind", N_("Add a service to a running container group")},
    {"service-unbind", N_("Remove a service from a running container group")},
    {"stop(Docker)", N_("Stop a running container")},
    {"top(Docker)", N_("Display the running processes of a container")},
    {"unpause(Docker)", N_("Unpause a paused container")},
    {"unprovision", N_("Delete a space from the Zanthe Containers service")},
    {"volumes", N_("List all volumes")},
    {"volume-inspect", N_("View the info of specified volume")},
    {"volume-create", N_("Create a new volume")},
    {"volume-remove", N_("Remove a volume")},
    {"volume-space-add", N_("Add a space to a volume")},
    {"volume-space-remove", N_("Remove a space from a volume")},
    {"volume-fs", N_("List filesystems")},
    {"volume-fs-create", N_("Create a new filesystem")},
    {"volume-fs-remove", N_("Remove a filesystem")},
    {"volume-fs-inspect", N_("Inspect a filesystem")},
    {"volume-fs-flavors", N_("List filesystem flavors")},
    {"version(Docker)", N_("Show the Docker version information")},
    {"wait(Docker)", N_("Block until a container stops, then print its exit code")},
    {"wait-status", N_("Wait for a single container or container group to reach a non-transient state")},
}};

std::string TranslatedOrEmpty(std::string_view id) { return id.empty() ? std::string() : T(id); }

std::string& HelpContentText() {
  static std::string text;
  return text;
}

const Command* FindCommand(const PluginMetadata& metadata, std::string_view name) {
  for (const Command& command : metadata.Commands) {
    if (command.Name == name) return &command;
  }
  return nullptr;
}

}  // namespace

PluginMetadata BuildPluginMetadata() {
  PluginMetadata metadata;
  metadata.Name = "Zanthe-Containers";
  metadata.Version = VersionType{1, 0, 0};
  metadata.MinCliVersion = VersionType{0, 4, 1};
  metadata.Namespaces.push_back(Namespace{"zt", T("Manage containers on Skyloft")});
  metadata.Commands.reserve(kCatalogue.size());
  for (const CatalogueEntry& entry : kCatalogue) {
    Command command;
    command.Namespace = "zt";
    command.Name = entry.name;
    command.Description = TranslatedOrEmpty(entry.description);
    command.Usage = entry.fixedUsage ? std::string(entry.usage) : TranslatedOrEmpty(entry.usage);
    metadata.Commands.push_back(std::move(command));
  }
  return metadata;
}

PluginMetadata MultiCmd::GetMetadata() { return BuildPluginMetadata(); }

std::string getUsageForCommand(std::string_view name) {
  const PluginMetadata metadata = BuildPluginMetadata();
  const Command* command = FindCommand(metadata, name);
  return command ? command->Usage : std::string();
}

std::string getDescriptionForCommand(std::string_view name) {
  const PluginMetadata metadata = BuildPluginMetadata();
  const Command* command = FindCommand(metadata, name);
  return command ? command->Description : std::string();
}

const std::string& helpContent() {
  if (HelpContentText().empty()) InitHelpContent();  // only help shows it: built at its first use
  return HelpContentText();
}

void InitHelpContent() {
  std::string text = "skyloft zt COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n\n";
  text += T("Zanthe Containers commands:");
  text += '\n';
  for (const OverviewEntry& entry : kOverview) {
    // Command words are ASCII: padding by bytes lines the descriptions up.
    text += "\n    ";
    text += entry.entry;
    text.append(entry.entry.size() < 20 ? 20 - entry.entry.size() : 0, ' ');
    text += T(entry.description);
  }
  text += "\n    help\n\n";
  text += T("You can run \"{{.Command}}\" for more information on commands that are followed by (Docker).\n",
            {{"Command", CommandColor("docker COMMAND --help")}});
  text += T("Use \"{{.ExportCommand}}\" or \"{{.VerboseCommand}}\" to enable debug mode.\n\n",
            {{"ExportCommand", CommandColor(fmt::format("export {}=true", "SKYLOFT_TRACE"))},
             {"VerboseCommand",
              CommandColor(fmt::format("{} COMMAND -v|--verbose [COMMAND OPTIONS] [ARGUMENTS...]", "skyloft zt"))}});
  text += T("For a full list of CLI commands, see the Zanthe Containers documentation at: {{.DocSite}}\n\n",
            {{"DocSite", std::string(settings::DocSite)}});
  HelpContentText() = std::move(text);
}

void RunHelp(const std::vector<std::string>& args) {
  UI& ui = StdUI();
  if (args.size() == 1) {
    ui.Writer() << '\n' << T("USAGE:") << "\n   " << ' ' << helpContent() << '\n';
    ui.Writer().Flush();
    return;
  }
  if (args.size() == 2) {
    const std::string& word = args[1];
    const std::string usage = getUsageForCommand(word);
    if (usage.empty()) {
      ui.Say(T("{{.Skyloft}}: '{{.InvalidCommand}}' is not a registered command. See '{{.HelpCommand}}'.\n",
               {{"Skyloft", "skyloft"}, {"InvalidCommand", word}, {"HelpCommand", CommandColor("skyloft zt help")}}));
      throw ExitRequest(1);
    }
    ui.Say(T("NAME:\n   {{.CommandName}} - {{.CommandDescription}}\n\nUSAGE:\n   {{.CommandUsage}}\n\n",
             {{"CommandName", word}, {"CommandDescription", getDescriptionForCommand(word)}, {"CommandUsage", usage}}));
    return;
  }
  FailedWithUsage(getUsageForCommand("help"));
}

}  // namespace zt
