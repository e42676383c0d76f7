#include "sdk/configuration/core_config/repository.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include <fmt/format.h>

#include "base/operator_settings.h"
#include "sdk/common/once_guard.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/configuration/core_config/access_token.h"
#include "sdk/configuration/core_config/cf_config_store.h"
#include "sdk/configuration/core_config/semver.h"
#include "sdk/configuration/core_config/skyloft_config_data.h"

namespace zt {

namespace {

// The host part (with any port) of a URL; empty when it has no authority part, nullopt when the
// text cannot be a URL at all.
std::optional<std::string> URLHost(std::string_view url) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  }
  std::string_view rest = url;
  size_t colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    std::string_view scheme = rest.substr(0, colon);
    bool isScheme = std::isalpha(static_cast<unsigned char>(scheme.front()));
    for (char c : scheme) {
      isScheme = isScheme && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
    }
    if (isScheme) rest.remove_prefix(colon + 1);
  } else if (colon == 0) {
    return std::nullopt;  // missing scheme
  }
  if (!rest.starts_with("//")) return std::string();
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.find(' ') != std::string_view::npos) return std::nullopt;
  return std::string(authority);
}

class ConfigRepository final : public ReadWriter {
 public:
  ConfigRepository(std::shared_ptr<Persistor> cfPersistor, std::shared_ptr<Persistor> skPersistor,
                   ErrorCallback onError)
      : skPersistor_(std::move(skPersistor)),
        onError_(std::move(onError)),
        cfConfig_(std::make_shared<CFConfigStore>(cfPersistor, onError_)),
        cfPersistor_(std::move(cfPersistor)) {}

 private:
  void Report(const Error& error) const {
    if (onError_) onError_(error);
  }

  // Runs once, under whichever side of the lock the first caller holds. The caller that ran the
  // load reports its failure, after the guard has been left (see sdk/common/once_guard.h).
  void InitSKConfig() const {
    Result<void> loaded;
    initOnce_.Run([&] { loaded = LoadSKConfig(); });
    if (!loaded) Report(loaded.error());
  }

  Result<void> LoadSKConfig() const {
    auto document = skPersistor_->Load();
    if (!document && document.error().kind == ErrorKind::kNotExist) {
      skConfigData_ = DefaultSkyloftConfigData();
      return skPersistor_->Save(ToJSON(skConfigData_));
    }
    Result<void> decoded;
    if (document) {
      decoded = FromJSON(*document, skConfigData_);
    } else {
      decoded = std::unexpected(document.error());
    }
    if (decoded) return {};
    // The user's file stays as it is: writing the little that could be read would lose the rest.
    skUnreadable_ = true;
    return Fail(
        fmt::format("Error reading the configuration file '{}': {}", skPersistor_->FilePath(), decoded.error().message),
        decoded.error().kind);
  }

  template <class Query>
  auto Read(Query query) const {
    std::shared_lock reading(lock_);
    InitSKConfig();
    if constexpr (std::is_member_object_pointer_v<Query>) {
      return skConfigData_.*query;
    } else {
      return query(static_cast<const SkyloftConfigData&>(skConfigData_));
    }
  }

  template <class Change>
  void Write(Change change) {
    std::unique_lock writing(lock_);
    InitSKConfig();
    if (skUnreadable_) {
      Report(Error{fmt::format("The configuration file '{}' could not be read, so it was left unchanged",
                               skPersistor_->FilePath()),
                   ErrorKind::kNotSaved});
      return;
    }
    change(skConfigData_);
    if (auto saved = skPersistor_->Save(ToJSON(skConfigData_)); !saved) Report(saved.error());
  }

  std::shared_ptr<CFConfigStore> Store() const {
    std::shared_lock reading(lock_);
    return cfConfig_;
  }
  CFConfigData CF() const { return Store()->Data(); }
  template <class Change>
  void UpdateCF(Change change) {
    Store()->Update(change);
  }

  mutable SkyloftConfigData skConfigData_;
  std::shared_ptr<Persistor> skPersistor_;
  mutable OnceGuard initOnce_;
  mutable bool skUnreadable_ = false;  // set by the load, read only after it
  mutable std::shared_mutex lock_;
  ErrorCallback onError_;
  std::shared_ptr<CFConfigStore> cfConfig_;
  std::shared_ptr<Persistor> cfPersistor_;

 public:
  // Host configuration file.
  std::string CLIInfoEndpoint() const override {
    return Read([](const SkyloftConfigData& d) {
      return d.CLIInfoEndpoint.empty() ? std::string(settings::CLIInfoEndpoint) : d.CLIInfoEndpoint;
    });
  }
  std::string CLIDownloadPage() const override {
    return Read([](const SkyloftConfigData& d) {
      return d.CLIDownloadPage.empty() ? std::string(settings::CLIDownloadPage) : d.CLIDownloadPage;
    });
  }
  std::string CLILatestVersion() const override { return Read(&SkyloftConfigData::CLILatestVersion); }
  std::string MinCLIVersion() const override { return Read(&SkyloftConfigData::MinCLIVersion); }
  std::string MinRecommendedCLIVersion() const override { return Read(&SkyloftConfigData::MinRecommendedCLIVersion); }
  std::vector<zt::PluginRepo> PluginRepos() const override { return Read(&SkyloftConfigData::PluginRepos); }
  std::string Locale() const override { return Read(&SkyloftConfigData::Locale); }
  std::string Trace() const override { return Read(&SkyloftConfigData::Trace); }
  std::string ColorEnabled() const override { return Read(&SkyloftConfigData::ColorEnabled); }
  int HTTPTimeout() const override { return Read(&SkyloftConfigData::HTTPTimeout); }
  bool CheckCLIVersionDisabled() const override { return Read(&SkyloftConfigData::CheckCLIVersionDisabled); }
  bool UsageStatsDisabled() const override { return Read(&SkyloftConfigData::UsageStatsDisabled); }

  std::pair<zt::PluginRepo, bool> PluginRepo(const std::string& name) const override {
    return Read([&name](const SkyloftConfigData& d) {
      for (const zt::PluginRepo& repo : d.PluginRepos) {
        if (EqualsIgnoringCase(repo.Name, name)) return std::pair{repo, true};
      }
      return std::pair{zt::PluginRepo{}, false};
    });
  }

  bool IsMinCLIVersion(const std::string& version) const override {
    std::string minimum = MinCLIVersion();
    if (minimum.empty()) return true;
    auto given = SemVer::Parse(version);
    if (!given) return false;
    auto least = SemVer::Parse(minimum);
    if (!least) return false;
    return ComparePrecedence(*given, *least) >= 0;
  }

  void SetCLIInfoEndpoint(const std::string& v) override {
    Write([&](auto& d) { d.CLIInfoEndpoint = v; });
  }
  void SetCLIDownloadPage(const std::string& v) override {
    Write([&](auto& d) { d.CLIDownloadPage = v; });
  }
  void SetCLILatestVersion(const std::string& v) override {
    Write([&](auto& d) { d.CLILatestVersion = v; });
  }
  void SetMinCLIVersion(const std::string& v) override {
    Write([&](auto& d) { d.MinCLIVersion = v; });
  }
  void SetMinRecommendedCLIVersion(const std::string& v) override {
    Write([&](auto& d) { d.MinRecommendedCLIVersion = v; });
  }
  void SetPluginRepo(const zt::PluginRepo& repo) override {
    Write([&](auto& d) { d.PluginRepos.push_back(repo); });
  }
  void UnSetPluginRepo(const std::string& name) override {
    Write([&](SkyloftConfigData& d) {
      auto match = std::find_if(d.PluginRepos.begin(), d.PluginRepos.end(),
                                [&](const zt::PluginRepo& repo) { return EqualsIgnoringCase(repo.Name, name); });
      if (match != d.PluginRepos.end()) d.PluginRepos.erase(match);
    });
  }
  void SetLocale(const std::string& v) override {
    Write([&](auto& d) { d.Locale = v; });
  }
  void SetTrace(const std::string& v) override {
    Write([&](auto& d) { d.Trace = v; });
  }
  void SetColorEnabled(const std::string& v) override {
    Write([&](auto& d) { d.ColorEnabled = v; });
  }
  void SetHTTPTimeout(int v) override {
    Write([&](auto& d) { d.HTTPTimeout = v; });
  }
  void SetCheckCLIVersionDisabled(bool v) override {
    Write([&](auto& d) { d.CheckCLIVersionDisabled = v; });
  }
  void SetUsageStatsDisabled(bool v) override {
    Write([&](auto& d) { d.UsageStatsDisabled = v; });
  }

  // Cloud Foundry configuration file.
  std::string APIEndpoint() const override { return CF().Target; }
  std::string APIVersion() const override { return CF().APIVersion; }
  bool HasAPIEndpoint() const override {
    CFConfigData data = CF();
    return !data.APIVersion.empty() && !data.Target.empty();
  }
  std::string AuthenticationEndpoint() const override { return CF().AuthorizationEndpoint; }
  std::string LoggregatorEndpoint() const override { return CF().LoggregatorEndPoint; }
  std::string DopplerEndpoint() const override {
    std::string endpoint = CF().LoggregatorEndPoint;
    if (size_t at = endpoint.find("loggregator"); at != std::string::npos) {
      endpoint.replace(at, std::string_view("loggregator").size(), "doppler");
    }
    return endpoint;
  }
  std::string UaaEndpoint() const override { return CF().UaaEndpoint; }
  std::string RoutingAPIEndpoint() const override { return CF().RoutingAPIEndpoint; }
  std::string SSHOAuthClient() const override { return CF().SSHOAuthClient; }
  std::string AccessToken() const override { return CF().AccessToken; }
  std::string RefreshToken() const override { return CF().RefreshToken; }
  zt::OrganizationFields OrganizationFields() const override { return ToOrganizationFields(CF().OrganizationFields); }
  bool HasOrganization() const override {
    CFConfigData data = CF();
    return !data.OrganizationFields.GUID.empty() && !data.OrganizationFields.Name.empty();
  }
  zt::SpaceFields SpaceFields() const override { return CF().SpaceFields; }
  bool HasSpace() const override {
    CFConfigData data = CF();
    return !data.SpaceFields.GUID.empty() && !data.SpaceFields.Name.empty();
  }
  std::string Username() const override { return DecodeAccessToken(AccessToken()).Username; }
  std::string UserGUID() const override { return DecodeAccessToken(AccessToken()).UserGUID; }
  std::string UserEmail() const override { return DecodeAccessToken(AccessToken()).Email; }
  bool IsLoggedIn() const override { return !AccessToken().empty(); }
  bool IsSSLDisabled() const override { return CF().SSLDisabled; }

  std::string Domain() const override {
    std::string endpoint = APIEndpoint();
    if (endpoint.empty()) return {};
    std::optional<std::string> host = URLHost(endpoint);
    if (!host) return {};
    size_t dot = host->find('.');
    if (dot == std::string::npos || dot + 1 == host->size()) return *host;
    return host->substr(dot + 1);
  }

  void SetAPIVersion(const std::string& v) override {
    UpdateCF([&](auto& d) { d.APIVersion = v; });
  }
  void SetAPIEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.Target = v; });
  }
  void SetAuthenticationEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.AuthorizationEndpoint = v; });
  }
  void SetLoggregatorEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.LoggregatorEndPoint = v; });
  }
  void SetDopplerEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.DopplerEndPoint = v; });
  }
  void SetUaaEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.UaaEndpoint = v; });
  }
  void SetRoutingAPIEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.RoutingAPIEndpoint = v; });
  }
  void SetSSHOauthClient(const std::string& v) override {
    UpdateCF([&](auto& d) { d.SSHOAuthClient = v; });
  }
  void SetAccessToken(const std::string& v) override {
    UpdateCF([&](auto& d) { d.AccessToken = v; });
  }
  void SetRefreshToken(const std::string& v) override {
    UpdateCF([&](auto& d) { d.RefreshToken = v; });
  }
  void SetOrganizationFields(const zt::OrganizationFields& fields) override {
    UpdateCF([&](auto& d) { d.OrganizationFields = ToCFOrganizationFields(fields); });
  }
  void SetSpaceFields(const zt::SpaceFields& fields) override {
    UpdateCF([&](auto& d) { d.SpaceFields = fields; });
  }
  void SetSSLDisabled(bool v) override {
    UpdateCF([&](auto& d) { d.SSLDisabled = v; });
  }

  void ReloadCFConfig() override {
    std::unique_lock writing(lock_);
    cfConfig_ = std::make_shared<CFConfigStore>(cfPersistor_, onError_);
  }
};

}  // namespace

std::shared_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<Persistor> cfPersistor,
                                                       std::shared_ptr<Persistor> skPersistor, ErrorCallback onError) {
  return std::make_shared<ConfigRepository>(std::move(cfPersistor), std::move(skPersistor), std::move(onError));
}

std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath, const std::string& configPath,
                                                  ErrorCallback onError) {
  return NewCoreConfigFromPersistor(std::make_shared<DiskPersistor>(cfConfigPath),
                                    std::make_shared<DiskPersistor>(configPath), std::move(onError));
}

std::shared_ptr<ReadWriter> NewCoreConfig(ErrorCallback onError) {
  std::string cfPath;
  if (auto located = CFConfigFilePath()) {
    cfPath = *located;
  } else if (onError) {
    onError(located.error());
  }
  return NewCoreConfigFromPath(cfPath, ConfigFilePath(), std::move(onError));
}

}  // namespace zt
