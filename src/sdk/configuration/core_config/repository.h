// The core configuration repository: one view of the host tool's settings (the host configuration
// file) and the user's login state (the Cloud Foundry configuration file). No operation returns an
// error: load and save failures go to the callback given at construction, and the operation goes
// on with the data it has. Every operation may be called from several threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "sdk/configuration/config_helpers/config_checker.h"
#include "sdk/configuration/core_config/models.h"
#include "sdk/configuration/disk_persistor.h"

namespace zt {

class Reader : public ConfigChecker {
 public:
  // Host configuration file.
  virtual std::string CLIInfoEndpoint() const = 0;  // the operator's endpoint when none is stored
  virtual std::string CLIDownloadPage() const = 0;  // the operator's page when none is stored
  virtual std::string CLILatestVersion() const = 0;
  virtual std::string MinCLIVersion() const = 0;
  virtual std::string MinRecommendedCLIVersion() const = 0;
  virtual bool IsMinCLIVersion(const std::string& version) const = 0;
  virtual std::vector<zt::PluginRepo> PluginRepos() const = 0;
  virtual std::pair<zt::PluginRepo, bool> PluginRepo(const std::string& name) const = 0;  // name ignoring case
  virtual std::string Locale() const = 0;
  virtual std::string Trace() const = 0;
  virtual std::string ColorEnabled() const = 0;
  virtual int HTTPTimeout() const = 0;
  virtual bool CheckCLIVersionDisabled() const = 0;
  virtual bool UsageStatsDisabled() const = 0;

  // Cloud Foundry configuration file.
  virtual std::string APIEndpoint() const = 0;
  virtual std::string APIVersion() const = 0;
  virtual std::string AuthenticationEndpoint() const = 0;
  virtual std::string LoggregatorEndpoint() const = 0;
  virtual std::string DopplerEndpoint() const = 0;
  virtual std::string UaaEndpoint() const = 0;
  virtual std::string RoutingAPIEndpoint() const = 0;
  virtual std::string SSHOAuthClient() const = 0;
  virtual std::string AccessToken() const = 0;
  virtual std::string RefreshToken() const = 0;
  virtual zt::OrganizationFields OrganizationFields() const = 0;
  virtual zt::SpaceFields SpaceFields() const = 0;
  virtual std::string Username() const = 0;
  virtual std::string UserGUID() const = 0;
  virtual std::string UserEmail() const = 0;
  virtual bool IsSSLDisabled() const = 0;
  virtual std::string Domain() const = 0;  // the API endpoint's host without its first label
};

class ReadWriter : public Reader {
 public:
  // Host configuration file; each rewrites the whole file.
  virtual void SetCLIInfoEndpoint(const std::string& value) = 0;
  virtual void SetCLIDownloadPage(const std::string& value) = 0;
  virtual void SetCLILatestVersion(const std::string& value) = 0;
  virtual void SetMinCLIVersion(const std::string& value) = 0;
  virtual void SetMinRecommendedCLIVersion(const std::string& value) = 0;
  virtual void SetPluginRepo(const zt::PluginRepo& repo) = 0;  // appends, even when the name exists
  virtual void UnSetPluginRepo(const std::string& name) = 0;   // removes the first match ignoring case
  virtual void SetLocale(const std::string& value) = 0;
  virtual void SetTrace(const std::string& value) = 0;
  virtual void SetColorEnabled(const std::string& value) = 0;
  virtual void SetHTTPTimeout(int value) = 0;
  virtual void SetCheckCLIVersionDisabled(bool value) = 0;
  virtual void SetUsageStatsDisabled(bool value) = 0;

  // Cloud Foundry configuration file; each rewrites the file at once.
  virtual void SetAPIVersion(const std::string& value) = 0;
  virtual void SetAPIEndpoint(const std::string& value) = 0;
  virtual void SetAuthenticationEndpoint(const std::string& value) = 0;
  virtual void SetLoggregatorEndpoint(const std::string& value) = 0;
  virtual void SetDopplerEndpoint(const std::string& value) = 0;
  virtual void SetUaaEndpoint(const std::string& value) = 0;
  virtual void SetRoutingAPIEndpoint(const std::string& value) = 0;
  virtual void SetSSHOauthClient(const std::string& value) = 0;
  virtual void SetAccessToken(const std::string& value) = 0;
  virtual void SetRefreshToken(const std::string& value) = 0;
  virtual void SetOrganizationFields(const zt::OrganizationFields& fields) = 0;
  virtual void SetSpaceFields(const zt::SpaceFields& fields) = 0;
  virtual void SetSSLDisabled(bool value) = 0;

  // Makes the next Cloud Foundry query read the file again.
  virtual void ReloadCFConfig() = 0;
};

using ErrorCallback = std::function<void(const Error&)>;

// Over the Cloud Foundry file (CF_HOME or the home folder) and ConfigFilePath(). A failure to
// locate the Cloud Foundry file goes to the callback; the repository then works without it.
std::shared_ptr<ReadWriter> NewCoreConfig(ErrorCallback onError);
std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath, const std::string& configPath,
                                                  ErrorCallback onError);
std::shared_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<Persistor> cfPersistor,
                                                       std::shared_ptr<Persistor> skPersistor, ErrorCallback onError);

}  // namespace zt
