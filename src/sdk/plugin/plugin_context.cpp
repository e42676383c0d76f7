/*
 * Presents the core configuration to a command as a read-mostly view, forwarding each query at the
 * moment it is made and letting the environment override the colour and trace settings. The
 * plug-in's folder and settings store are built together behind one once-guard and the token
 * refresher behind another, so constructing the context neither asks for the plug-in's name nor
 * reads an endpoint. Refreshing a token is the one operation that writes back to the
 * configuration. The factory functions at the end differ in where the name and the refresher come
 * from.
 */
#include "sdk/plugin/plugin_context.h"

#include <utility>

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "sdk/common/once_guard.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/token_refresher/token_refresher.h"

namespace zt {

namespace {

constexpr const char* kSettingsFileName = "config.json";

// The context over the core configuration repository. What it derives (the plug-in's folder and
// settings store, the token refresher) it makes at the first call that needs it, once, whichever
// thread calls.
class RepositoryPluginContext final : public PluginContext {
 public:
  // A null refresher stands for the UAA one, over the endpoint the configuration names.
  RepositoryPluginContext(std::shared_ptr<ReadWriter> coreConfig, PluginNameSource pluginName,
                          std::unique_ptr<TokenRefresher> tokenRefresher)
      : coreConfig_(std::move(coreConfig)),
        pluginName_(std::move(pluginName)),
        tokenRefresher_(std::move(tokenRefresher)) {}

  std::string APIEndpoint() const override { return coreConfig_->APIEndpoint(); }
  std::string APIVersion() const override { return coreConfig_->APIVersion(); }
  std::string AccessToken() const override { return coreConfig_->AccessToken(); }
  std::string AuthenticationEndpoint() const override { return coreConfig_->AuthenticationEndpoint(); }
  // The configured value is an argument, so the repository is queried even when SKYLOFT_COLOR
  // decides the result.
  std::string ColorEnabled() const override { return GetFromEnvOrConfig("SKYLOFT_COLOR", coreConfig_->ColorEnabled()); }
  Organization CurrentOrg() const override { return Organization{coreConfig_->OrganizationFields()}; }
  Space CurrentSpace() const override { return Space{coreConfig_->SpaceFields()}; }
  std::string DopplerEndpoint() const override { return coreConfig_->DopplerEndpoint(); }
  int HTTPTimeout() const override { return coreConfig_->HTTPTimeout(); }
  bool HasAPIEndpoint() const override { return coreConfig_->HasAPIEndpoint(); }
  bool HasOrganization() const override { return coreConfig_->HasOrganization(); }
  bool HasSpace() const override { return coreConfig_->HasSpace(); }
  bool IsLoggedIn() const override { return coreConfig_->IsLoggedIn(); }
  bool IsSSLDisabled() const override { return coreConfig_->IsSSLDisabled(); }
  std::string Locale() const override { return coreConfig_->Locale(); }
  std::string LoggregatorEndpoint() const override { return coreConfig_->LoggregatorEndpoint(); }
  // The reference is to a store this context owns, so it must not outlive the context. The zt::
  // qualifier is needed because the method's own name hides the class in this scope.
  zt::PluginConfig& PluginConfig() override {
    PreparePluginFolder();
    return *pluginConfig_;
  }
  std::string PluginDirectory() const override {
    PreparePluginFolder();
    return pluginPath_;
  }
  std::string Trace() const override { return GetFromEnvOrConfig("SKYLOFT_TRACE", coreConfig_->Trace()); }
  std::string UaaEndpoint() const override { return coreConfig_->UaaEndpoint(); }
  std::string UserEmail() const override { return coreConfig_->UserEmail(); }
  std::string UserGUID() const override { return coreConfig_->UserGUID(); }
  std::string Username() const override { return coreConfig_->Username(); }

  Result<std::string> TokenRefresh() override {
    // A refresher passed to the constructor is kept. Otherwise the UAA endpoint is read here once,
    // and later refreshes go on using the refresher built from it.
    refresherOnce_.Run([&] {
      if (!tokenRefresher_) tokenRefresher_ = NewTokenRefresher(coreConfig_->UaaEndpoint());
    });
    // The refresh token is read anew on each call, so a second refresh sends the token that the
    // first one stored.
    auto tokens = tokenRefresher_->Refresh(coreConfig_->RefreshToken());
    // Returning before either setter leaves the stored pair as it was when the exchange fails.
    if (!tokens) return std::unexpected(tokens.error());
    coreConfig_->SetAccessToken(tokens->accessToken);
    coreConfig_->SetRefreshToken(tokens->refreshToken);
    return tokens->accessToken;
  }

 private:
  // Names the folder and makes the settings store over its file; the file is read at first use.
  void PreparePluginFolder() const {
    folderOnce_.Run([&] {
      // The path must be set first, because the settings file's path is joined from it on the next
      // line.
      pluginPath_ = PluginDir(pluginName_());
      pluginConfig_ = NewPluginConfig(platform::JoinPath({pluginPath_, kSettingsFileName}));
    });
  }

  std::shared_ptr<ReadWriter> coreConfig_;
  PluginNameSource pluginName_;
  // Mutable so that the const PluginDirectory can fill in the folder and store; both are read only
  // after PreparePluginFolder has run.
  mutable OnceGuard folderOnce_;
  mutable std::string pluginPath_;
  mutable std::unique_ptr<zt::PluginConfig> pluginConfig_;
  OnceGuard refresherOnce_;
  std::unique_ptr<TokenRefresher> tokenRefresher_;
};

}  // namespace

std::string GetFromEnvOrConfig(const std::string& variable, const std::string& configured) {
  std::optional<std::string> value = platform::GetEnv(variable);
  // Only emptiness is tested, not meaning: with "false" in the variable and "true" configured, the
  // result is "false".
  return value && !value->empty() ? *value : configured;
}

std::shared_ptr<PluginContext> NewPluginContextWithRefresher(const std::string& pluginName,
                                                             std::shared_ptr<ReadWriter> coreConfig,
                                                             std::unique_ptr<TokenRefresher> tokenRefresher) {
  // The name is captured by copy, since the source is called later, when the caller's string may
  // be gone.
  return std::make_shared<RepositoryPluginContext>(
      std::move(coreConfig), [pluginName] { return pluginName; }, std::move(tokenRefresher));
}

std::shared_ptr<PluginContext> NewPluginContext(PluginNameSource pluginName, std::shared_ptr<ReadWriter> coreConfig) {
  return std::make_shared<RepositoryPluginContext>(std::move(coreConfig), std::move(pluginName), nullptr);
}

std::shared_ptr<PluginContext> NewPluginContext(const std::string& pluginName, std::shared_ptr<ReadWriter> coreConfig) {
  // The lambda converts to a PluginNameSource and not to a string, so this selects the overload
  // above rather than calling itself.
  return NewPluginContext([pluginName] { return pluginName; }, std::move(coreConfig));
}

}  // namespace zt
