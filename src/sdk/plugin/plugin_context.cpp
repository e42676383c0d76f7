#include "sdk/plugin/plugin_context.h"

#include <utility>

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/token_refresher/token_refresher.h"

namespace zt {

namespace {

constexpr const char* kSettingsFileName = "config.json";

class pluginContext final : public PluginContext {
 public:
  pluginContext(std::shared_ptr<ReadWriter> coreConfig, std::unique_ptr<zt::PluginConfig> pluginConfig,
                std::string pluginPath, std::unique_ptr<TokenRefresher> tokenRefresher)
      : coreConfig_(std::move(coreConfig)),
        pluginConfig_(std::move(pluginConfig)),
        pluginPath_(std::move(pluginPath)),
        tokenRefresher_(std::move(tokenRefresher)) {}

  std::string APIEndpoint() const override { return coreConfig_->APIEndpoint(); }
  std::string APIVersion() const override { return coreConfig_->APIVersion(); }
  std::string AccessToken() const override { return coreConfig_->AccessToken(); }
  std::string AuthenticationEndpoint() const override { return coreConfig_->AuthenticationEndpoint(); }
  std::string ColorEnabled() const override {
    return getFromEnvOrConfig("SKYLOFT_COLOR", coreConfig_->ColorEnabled());
  }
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
  zt::PluginConfig& PluginConfig() override { return *pluginConfig_; }
  std::string PluginDirectory() const override { return pluginPath_; }
  std::string Trace() const override { return getFromEnvOrConfig("SKYLOFT_TRACE", coreConfig_->Trace()); }
  std::string UaaEndpoint() const override { return coreConfig_->UaaEndpoint(); }
  std::string UserEmail() const override { return coreConfig_->UserEmail(); }
  std::string UserGUID() const override { return coreConfig_->UserGUID(); }
  std::string Username() const override { return coreConfig_->Username(); }

  Result<std::string> TokenRefresh() override {
    auto tokens = tokenRefresher_->Refresh(coreConfig_->RefreshToken());
    if (!tokens) return std::unexpected(tokens.error());
    coreConfig_->SetAccessToken(tokens->accessToken);
    coreConfig_->SetRefreshToken(tokens->refreshToken);
    return tokens->accessToken;
  }

 private:
  std::shared_ptr<ReadWriter> coreConfig_;
  std::unique_ptr<zt::PluginConfig> pluginConfig_;
  std::string pluginPath_;
  std::unique_ptr<TokenRefresher> tokenRefresher_;
};

}  // namespace

std::string getFromEnvOrConfig(const std::string& variable, const std::string& configured) {
  std::optional<std::string> value = platform::GetEnv(variable);
  return value && !value->empty() ? *value : configured;
}

std::shared_ptr<PluginContext> NewPluginContextWithRefresher(const std::string& pluginName,
                                                             std::shared_ptr<ReadWriter> coreConfig,
                                                             std::unique_ptr<TokenRefresher> tokenRefresher) {
  std::string pluginPath = PluginDir(pluginName);
  auto settings = NewPluginConfig(platform::JoinPath({pluginPath, kSettingsFileName}));
  return std::make_shared<pluginContext>(std::move(coreConfig), std::move(settings), std::move(pluginPath),
                                         std::move(tokenRefresher));
}

std::shared_ptr<PluginContext> NewPluginContext(const std::string& pluginName, std::shared_ptr<ReadWriter> coreConfig) {
  auto tokenRefresher = NewTokenRefresher(coreConfig->UaaEndpoint());
  return NewPluginContextWithRefresher(pluginName, std::move(coreConfig), std::move(tokenRefresher));
}

}  // namespace zt
