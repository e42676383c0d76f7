// The examples in the help of the commands a newcomer starts with: a few real command lines, each
// under a line that says what it does. A command's row (command_table.cpp) names its list; the
// help of a command (help.h) ends with it.
#pragma once

#include <string>

#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/i18n/i18n.h"

namespace zt {

// Names, images and addresses are made up; addresses come from the range kept for documentation.
inline constexpr CommandExample kGroupCreateExamples[] = {
    {N_("Two instances of nginx with 512 MB each, serving port 80"),
     "skyloft zt group-create --name web -m 512 -p 80 --desired 2 nginx:latest"},
    {N_("With variables from the command line and a file, at the route web.example.net"),
     "skyloft zt group-create --name web -e MODE=prod --env-file web.env -n web -d example.net nginx:latest"},
    {N_("With the volume data mounted at /var/data"),
     "skyloft zt group-create --name db -v data:/var/data postgres:16"},
};
inline constexpr CommandExample kGroupUpdateExamples[] = {
    {N_("Between 2 and 6 instances, 4 of them now"), "skyloft zt group-update --min 2 --max 6 --desired 4 web"},
    {N_("Replace all the group's variables with these two"), "skyloft zt group-update -e MODE=prod -e LOG=debug web"},
};
inline constexpr CommandExample kGroupRemoveExamples[] = {
    {N_("Remove the groups web and db"), "skyloft zt group-remove web db"},
    {N_("Force the removal of web and db"), "skyloft zt group-remove web db --force"},
};
inline constexpr CommandExample kRouteMapExamples[] = {
    {N_("Reach the group web at web.example.net"), "skyloft zt route-map -n web -d example.net web"},
    {N_("Check the group's routes"), "skyloft zt group-inspect web"},
};
inline constexpr CommandExample kIPRequestExamples[] = {
    {N_("Request a public IP address"), "skyloft zt ip-request"},
    {N_("Print only the address, for a script"), "skyloft zt ip-request -q"},
};
inline constexpr CommandExample kIPBindExamples[] = {
    {N_("Find the ID of a container instance of the group web"), "skyloft zt group-instances web"},
    {N_("Bind the address to that instance"), "skyloft zt ip-bind 198.51.100.7 4f1c2a9be07d"},
};
inline constexpr CommandExample kVolumeCreateExamples[] = {
    {N_("A volume named data"), "skyloft zt volume-create data"},
    {N_("A volume named shared on the file system fs1"), "skyloft zt volume-create shared fs1"},
    {N_("Mount it in a new group"), "skyloft zt group-create --name web -v data:/srv/data nginx:latest"},
};
inline constexpr CommandExample kVolumeFsCreateExamples[] = {
    {N_("A file system of 20 GB with 4 I/O operations per second per GB"), "skyloft zt volume-fs-create fs1 20 4"},
    {N_("List the sizes and rates you can order"), "skyloft zt volume-fs-flavors"},
};
inline constexpr CommandExample kWaitStatusExamples[] = {
    {N_("Wait until the container web-1 is no longer in transition"), "skyloft zt wait-status web-1"},
    {N_("List the containers of the group web to wait for"), "skyloft zt group-instances web"},
};
inline constexpr CommandExample kGroupListExamples[] = {
    {N_("List the groups"), "skyloft zt groups"},
    {N_("Only their IDs, one a line"), "skyloft zt groups -q"},
    {N_("One JSON object a line, for scripts"), "skyloft zt groups --format json"},
};
inline constexpr CommandExample kInfoExamples[] = {
    {N_("The space's limits and what it uses"), "skyloft zt info"},
    {N_("The same as JSON, for scripts"), "skyloft zt info --format json"},
};

// The EXAMPLES block of a command's help, translated and followed by an empty line; empty when
// its row names no examples.
std::string ExamplesBlockOf(const CommandRow& row);

}  // namespace zt
