// The per-run view of the host tool's state through which a command sees endpoints, tokens, the
// user, the targeted organisation and space, the user's settings, the plug-in's own folder and
// settings store, and a way to refresh an expired access token.
//
// The context caches nothing: every query goes to the core configuration repository (which loads
// each file once) or to the environment at the moment of the call, so a change of SKYLOFT_TRACE
// made during a run is seen by later Trace() calls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "sdk/configuration/config_helpers/config_checker.h"
#include "sdk/configuration/core_config/repository.h"

namespace zt {

class PluginConfig;
class TokenRefresher;

// The targeted organisation and space, handed out by value.
struct Organization : OrganizationFields {};
struct Space : SpaceFields {};

// Queries are const: the context is a view and changes nothing but the stored tokens (TokenRefresh).
class PluginContext : public ConfigChecker {
 public:
  virtual ~PluginContext() = default;

  virtual std::string APIEndpoint() const = 0;
  virtual std::string APIVersion() const = 0;
  virtual std::string AccessToken() const = 0;  // as stored, with its leading token-type word
  virtual std::string AuthenticationEndpoint() const = 0;
  virtual std::string ColorEnabled() const = 0;  // SKYLOFT_COLOR when non-empty, else the host setting
  virtual Organization CurrentOrg() const = 0;
  virtual Space CurrentSpace() const = 0;
  virtual std::string DopplerEndpoint() const = 0;
  virtual int HTTPTimeout() const = 0;
  bool HasAPIEndpoint() const override = 0;
  bool HasOrganization() const override = 0;
  bool HasSpace() const override = 0;
  bool IsLoggedIn() const override = 0;
  virtual bool IsSSLDisabled() const = 0;
  virtual std::string Locale() const = 0;
  virtual std::string LoggregatorEndpoint() const = 0;
  virtual zt::PluginConfig& PluginConfig() = 0;  // the plug-in's settings store, read on first use
  virtual std::string PluginDirectory() const = 0;
  // Exchanges the stored refresh token for new tokens and stores both, only on success.
  // Returns the new access token (with its type word) or the refresher's error unchanged.
  virtual Result<std::string> TokenRefresh() = 0;
  virtual std::string Trace() const = 0;  // SKYLOFT_TRACE when non-empty, else the host setting
  virtual std::string UaaEndpoint() const = 0;
  virtual std::string UserEmail() const = 0;
  virtual std::string UserGUID() const = 0;
  virtual std::string Username() const = 0;
};

// The environment variable's value when it is set and non-empty, otherwise the configured value.
std::string GetFromEnvOrConfig(const std::string& variable, const std::string& configured);

// Gives the plug-in's name when the context first needs it (for its folder and settings file).
using PluginNameSource = std::function<std::string()>;

// The context of one command run. Building it reads no file: each configuration file is read at
// the first query that needs one of its values, the UAA endpoint when a token is first refreshed,
// and the plug-in settings file at its first use. A run that must stop on a broken file before its
// command starts queries the repository itself first.
std::shared_ptr<PluginContext> NewPluginContext(PluginNameSource pluginName, std::shared_ptr<ReadWriter> coreConfig);
std::shared_ptr<PluginContext> NewPluginContext(const std::string& pluginName, std::shared_ptr<ReadWriter> coreConfig);

// The same over a given token refresher instead of the UAA one.
std::shared_ptr<PluginContext> NewPluginContextWithRefresher(const std::string& pluginName,
                                                             std::shared_ptr<ReadWriter> coreConfig,
                                                             std::unique_ptr<TokenRefresher> tokenRefresher);

}  // namespace zt
