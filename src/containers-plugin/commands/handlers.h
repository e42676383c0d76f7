// The command handlers the command table (command_table.cpp) routes to. Each lives in the file of
// commands/ named by the first word of its command (group-remove: commands/group.cpp).
#pragma once

#include "containers-plugin/state/run_context.h"

namespace zt {

void Help(RunContext& run, const Args& args);  // the help command (help.cpp)

void Init(RunContext& run, const Args& args);
void DevInit(RunContext& run, const Args& args);
void ZtDocker(RunContext& run, const Args& args);  // any docker command the service serves
void DockerRun(RunContext& run, const Args& args);
void CopyImage(RunContext& run, const Args& args);

// GroupList takes its options after the command word; GroupInspect and GroupInstances read the
// group's name at position 1 of args. All three only send GET requests.
void GroupList(RunContext& run, const Args& args);
void GroupInspect(RunContext& run, const Args& args);
void GroupInstances(RunContext& run, const Args& args);
void GroupCreate(RunContext& run, const Args& args);
// Needs at least one of --min, --max, --desired or -e, and ends with the usage text otherwise. The
// group's name is the last argument, and the change goes out as one PATCH.
void GroupUpdate(RunContext& run, const Args& args);
// Accepts several names: their deletions run concurrently and are reported together afterwards.
// Options without a name end with the usage text.
void GroupRemove(RunContext& run, const Args& args);
// Bind and unbind share one implementation and differ only in the action word they send. The last
// two arguments are the group and then the service, in that order.
void ServiceBind(RunContext& run, const Args& args);
void ServiceUnbind(RunContext& run, const Args& args);
void RouteMap(RunContext& run, const Args& args);
void RouteUnmap(RunContext& run, const Args& args);

void IPList(RunContext& run, const Args& args);
void IPRequest(RunContext& run, const Args& args);
void IPRelease(RunContext& run, const Args& args);
void IPBind(RunContext& run, const Args& args);
void IPUnbind(RunContext& run, const Args& args);

void VolumeList(RunContext& run, const Args& args);
void VolumeInspect(RunContext& run, const Args& args);
void VolumeCreate(RunContext& run, const Args& args);
void VolumeRemove(RunContext& run, const Args& args);
void VolumeAddSpace(RunContext& run, const Args& args);
void VolumeRemoveSpace(RunContext& run, const Args& args);
void VolumeFsList(RunContext& run, const Args& args);
void VolumeFsInspect(RunContext& run, const Args& args);
void VolumeFsCreate(RunContext& run, const Args& args);
void VolumeFsRemove(RunContext& run, const Args& args);
void VolumeFsFlavorList(RunContext& run, const Args& args);

// Ignores args: run.json decides between one JSON document and the table followed by the system
// messages.
void GetInfo(RunContext& run, const Args& args);
void GetNamespace(RunContext& run, const Args& args);
void SetNamespace(RunContext& run, const Args& args);
void ReprovisionSpace(RunContext& run, const Args& args);
void UnprovisionSpace(RunContext& run, const Args& args);
void WaitStatus(RunContext& run, const Args& args);

}  // namespace zt
