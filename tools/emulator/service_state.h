// The emulated containers service's data for one space, kept in memory as the JSON records the
// service exchanges, with the operations of its REST interface. Thread-safe.
#pragma once

#include "reply.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>

namespace zt::emulator {

// Who made a call: the space comes from X-Auth-Project-Id or, with certificate authentication,
// from the certificate's subject.
struct Caller {
  std::string space;
  std::string user;
};

class ServiceState {
 public:
  ServiceState();

  // Control interface.
  void Reset();
  // Replaces the named top-level parts; throws std::invalid_argument for an unknown key or a
  // value of the wrong kind.
  void Seed(const nlohmann::json& parts);
  nlohmann::ordered_json Snapshot() const;

  // Expected token and space of token-authenticated calls (empty: any non-empty value).
  std::string ExpectedToken() const;
  std::string ExpectedSpace() const;
  std::string Namespace() const;
  std::string RegistryHost() const;

  // Registry namespace.
  Reply GetNamespace() const;
  Reply SetNamespace(const std::string& name);

  // Groups and their containers.
  Reply ListGroups() const;
  Reply GetGroup(const std::string& nameOrId) const;
  Reply ListContainers(const std::optional<std::string>& group) const;
  Reply CreateGroup(const std::string& body);
  Reply UpdateGroup(const std::string& nameOrId, const std::string& body);
  Reply DeleteGroup(const std::string& nameOrId);
  Reply MapRoute(const std::string& nameOrId, const std::string& body, bool map);
  Reply ContainerStatus(const std::string& nameOrId) const;

  // Public IP addresses.
  Reply ListIps(bool all) const;
  Reply RequestIp();
  Reply ReleaseIp(const std::string& address);
  Reply BindIp(const std::string& container, const std::string& address, bool bind);

  // Service information.
  Reply Usage() const;
  Reply Version() const;
  Reply Messages() const;

  // Volumes and file shares.
  Reply ListVolumes() const;
  Reply GetVolume(const std::string& name, const std::optional<std::string>& space) const;
  Reply CreateVolume(const std::string& name, const std::string& share, const Caller& caller);
  Reply ModifyVolume(const std::string& name, const std::string& body);
  Reply DeleteVolume(const std::string& name);
  Reply ListShares() const;
  Reply GetShare(const std::string& name) const;
  Reply ShareFlavors() const;
  Reply CreateShare(const std::string& body, const Caller& caller);
  Reply DeleteShare(const std::string& name);

  // Service instance.
  Reply Reprovision(const std::string& target);
  Reply DeleteInstance();

  // Container records as the service stores them (for the docker engine view).
  nlohmann::ordered_json Containers() const;

 private:
  void ResetLocked();

  mutable std::mutex mutex_;
  std::string token_, space_;
  std::string namespace_, regHost_, environment_;
  nlohmann::ordered_json groups_, containers_, ips_, volumes_, shares_;
  nlohmann::ordered_json limits_, usage_, version_, messages_, flavors_;
  long nextId_ = 1;
};

}  // namespace zt::emulator
