// The plug-in object: one per process. Run (dispatch.cpp) derives the per-run values and routes
// the command line to one of the handlers below; each handler lives in commands/<area>.cpp.
// The handlers are virtual so that the routing can be tested with recording stand-ins.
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
  virtual void ShellInit(const std::string& tok, const std::string& spaceId, const std::string& orgId,
                         const std::string& email, const std::string& cfApi, bool runDocker, const Args& all);
  virtual void ZtDocker(const std::string& spaceId, const Args& args);
  virtual void DevInit(const std::string& tok, const std::string& spaceId, const std::string& orgId,
                       const std::string& email, const std::string& cfApi, const Args& all);
  virtual void CopyImage(const std::string& tok, const std::string& spaceId, const Args& all);

  // Container groups and routes.
  virtual void GroupList(const std::string& tok, const std::string& spaceId, const Args& all);
  virtual void GroupInspect(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void GroupInstances(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void GroupCreate(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void GroupUpdate(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void GroupRemove(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void ServiceBindAction(const std::string& tok, const std::string& spaceId, const std::string& action,
                                 const Args& all);
  virtual void RouteMap(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void RouteUnmap(const std::string& tok, const std::string& spaceId, const Args& rest);

  // Public IP addresses.
  virtual void IPList(const std::string& tok, const std::string& spaceId, const Args& all);
  virtual void IPRequest(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void IPRelease(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void IPBind(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void IPUnbind(const std::string& tok, const std::string& spaceId, const Args& rest);

  // Volumes and file shares.
  virtual void VolumeList(const std::string& tok, const std::string& spaceId, const Args& all);
  virtual void VolumeInspect(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeCreate(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeRemove(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeAddSpace(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeRemoveSpace(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeFsList(const std::string& tok, const std::string& spaceId);
  virtual void VolumeFsInspect(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeFsCreate(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeFsRemove(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void VolumeFsFlavorList(const std::string& tok, const std::string& spaceId, const Args& rest);

  // Space and service information.
  virtual void GetInfo(const std::string& tok, const std::string& spaceId, const std::string& spaceName,
                       const std::string& orgId, const std::string& orgName, const std::string& cfApi,
                       const std::string& apiVersion);
  virtual void GetNamespace(const std::string& tok, const std::string& spaceId);
  virtual void SetNamespace(const std::string& tok, const std::string& spaceId, const Args& rest);
  virtual void ReprovisionSpace(const std::string& tok, const std::string& spaceId, const std::string& orgId,
                                const std::string& email, const std::string& cfApi, const Args& all);
  virtual void UnprovisionSpace(const std::string& tok, const std::string& spaceId, const Args& all);
  virtual void WaitStatus(const std::string& tok, const std::string& spaceId, const Args& rest);
};

}  // namespace zt
