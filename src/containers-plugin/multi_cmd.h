// The plug-in object: one per process. Run (dispatch.cpp) derives the per-run values and routes
// the command line to one of the handlers below; each handler lives in commands/<area>.cpp.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/plugin/plugin.h"

namespace zt {

class PluginContext;
using Args = std::vector<std::string>;

class MultiCmd : public Plugin {
 public:
  std::string ccsHost;                     // the containers API host, set by Run
  std::shared_ptr<PluginContext> context;  // set by Run

  PluginMetadata GetMetadata() override;
  void Run(std::shared_ptr<PluginContext> context, const Args& args) override;

  // Registry host and debug text from the plug-in settings (or derived from ccsHost).
  std::pair<std::string, std::string> getConfig();
  void setConfig(const std::string& registryHost);

  // Docker integration.
  void ShellInit(const std::string& tok, const std::string& spaceId, const std::string& orgId,
                 const std::string& email, const std::string& cfApi, bool runDocker, const Args& all);
  void ZtDocker(const std::string& spaceId, const Args& args);
  void DevInit(const std::string& tok, const std::string& spaceId, const std::string& orgId,
               const std::string& email, const std::string& cfApi, const Args& all);
  void CopyImage(const std::string& tok, const std::string& spaceId, const Args& all);

  // Container groups and routes.
  void GroupList(const std::string& tok, const std::string& spaceId, const Args& all);
  void GroupInspect(const std::string& tok, const std::string& spaceId, const Args& rest);
  void GroupInstances(const std::string& tok, const std::string& spaceId, const Args& rest);
  void GroupCreate(const std::string& tok, const std::string& spaceId, const Args& rest);
  void GroupUpdate(const std::string& tok, const std::string& spaceId, const Args& rest);
  void GroupRemove(const std::string& tok, const std::string& spaceId, const Args& rest);
  void ServiceBindAction(const std::string& tok, const std::string& spaceId, const std::string& action,
                         const Args& all);
  void RouteMap(const std::string& tok, const std::string& spaceId, const Args& rest);
  void RouteUnmap(const std::string& tok, const std::string& spaceId, const Args& rest);

  // Public IP addresses.
  void IPList(const std::string& tok, const std::string& spaceId, const Args& all);
  void IPRequest(const std::string& tok, const std::string& spaceId, const Args& rest);
  void IPRelease(const std::string& tok, const std::string& spaceId, const Args& rest);
  void IPBind(const std::string& tok, const std::string& spaceId, const Args& rest);
  void IPUnbind(const std::string& tok, const std::string& spaceId, const Args& rest);

  // Volumes and file shares.
  void VolumeList(const std::string& tok, const std::string& spaceId, const Args& all);
  void VolumeInspect(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeCreate(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeRemove(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeAddSpace(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeRemoveSpace(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeFsList(const std::string& tok, const std::string& spaceId);
  void VolumeFsInspect(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeFsCreate(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeFsRemove(const std::string& tok, const std::string& spaceId, const Args& rest);
  void VolumeFsFlavorList(const std::string& tok, const std::string& spaceId, const Args& rest);

  // Space and service information.
  void GetInfo(const std::string& tok, const std::string& spaceId, const std::string& spaceName,
               const std::string& orgId, const std::string& orgName, const std::string& cfApi,
               const std::string& apiVersion);
  void GetNamespace(const std::string& tok, const std::string& spaceId);
  void SetNamespace(const std::string& tok, const std::string& spaceId, const Args& rest);
  void ReprovisionSpace(const std::string& tok, const std::string& spaceId, const std::string& orgId,
                        const std::string& email, const std::string& cfApi, const Args& all);
  void UnprovisionSpace(const std::string& tok, const std::string& spaceId, const Args& all);
  void WaitStatus(const std::string& tok, const std::string& spaceId, const Args& rest);
};

}  // namespace zt
