/*
 * Serves settings from two files through one object: the host's own file, held here in
 * skConfigData_, and the Cloud Foundry file, held by a CFConfigStore. Host getters go through Read
 * and host setters through Write, which take lock_ and load the file on first use; Write saves the
 * whole record after a change. Cloud Foundry accessors fetch the current store and leave loading,
 * locking and saving to it, so for them lock_ guards only the pointer, which ReloadCFConfig swaps.
 * The functions at the end build the object from persistors, from paths or from the default
 * locations.
 */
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
  // A control character rules the text out wherever it stands, even after the host.
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  }
  std::string_view rest = url;
  size_t colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    std::string_view scheme = rest.substr(0, colon);
    // A scheme begins with a letter and goes on with letters, digits, '+', '-' or '.'. Text before
    // the colon that breaks this is left in place, so "//host:80" keeps its slashes and gives the
    // host "host:80".
    bool isScheme = std::isalpha(static_cast<unsigned char>(scheme.front()));
    for (char c : scheme) {
      isScheme = isScheme && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
    }
    if (isScheme) rest.remove_prefix(colon + 1);
  } else if (colon == 0) {
    return std::nullopt;  // missing scheme
  }
  // "api.example.com:443" ends here with an empty host: "api.example.com" passes as a scheme, and
  // the "443" left over does not start with two slashes.
  if (!rest.starts_with("//")) return std::string();
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // User information before the last '@' is dropped, so "user@host:80" becomes "host:80".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.find(' ') != std::string_view::npos) return std::nullopt;
  return std::string(authority);
}

class ConfigRepository final : public ReadWriter {
 public:
  // Members are initialised in the order of their declaration, whatever the order of this list.
  // cfConfig_ is built from onError_, which therefore has to be declared before it, and
  // cfPersistor may be moved only into a member declared after cfConfig_. Reordering the fields
  // could hand the store an unset callback or a moved-from pointer.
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
    // A missing file is created at once with the defaults. If that save fails, the failure is
    // reported but skUnreadable_ stays false, so later changes still try to write the file.
    if (!document && document.error().kind == ErrorKind::kNotExist) {
      skConfigData_ = DefaultSkyloftConfigData();
      return skPersistor_->Save(ToJSON(skConfigData_));
    }
    Result<void> decoded;
    if (document) {
      // Decoded in place, so whatever was filled before a failure stays visible to the getters,
      // while skUnreadable_ keeps it from being written back.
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

  // Takes either a pointer to a data member or a function of the record. The plain `auto` return
  // type drops references, so the caller gets a copy that does not depend on the lock still being
  // held.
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
    // Tested after InitSKConfig, which may set it. `change` is not run in this case, so getters do
    // not show the refused value; CFConfigStore::Update differs in changing its record first.
    if (skUnreadable_) {
      Report(Error{fmt::format("The configuration file '{}' could not be read, so it was left unchanged",
                               skPersistor_->FilePath())});
      return;
    }
    change(skConfigData_);
    // A failed save leaves the change in memory, and the next successful save carries it too, as
    // the whole record is written each time.
    if (auto saved = skPersistor_->Save(ToJSON(skConfigData_)); !saved) Report(saved.error());
  }

  // Returns a shared pointer and releases lock_ before the store is used. File work in the store
  // thus does not block the host settings, and a caller still using the old store keeps it alive
  // when ReloadCFConfig replaces it.
  std::shared_ptr<CFConfigStore> Store() const {
    std::shared_lock reading(lock_);
    return cfConfig_;
  }
  CFConfigData CF() const { return Store()->Data(); }
  template <class Change>
  void UpdateCF(Change change) {
    Store()->Update(change);
  }

  // Mutable because the first const getter may be the call that loads it.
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
    // An empty stored value means unset: the built-in one is returned in its place but is not
    // written to the file.
    return Read([](const SkyloftConfigData& d) {
      return d.cliInfoEndpoint.empty() ? std::string(settings::kCLIInfoEndpoint) : d.cliInfoEndpoint;
    });
  }
  std::string CLIDownloadPage() const override {
    return Read([](const SkyloftConfigData& d) {
      return d.cliDownloadPage.empty() ? std::string(settings::kCLIDownloadPage) : d.cliDownloadPage;
    });
  }
  std::string CLILatestVersion() const override { return Read(&SkyloftConfigData::cliLatestVersion); }
  std::string MinCLIVersion() const override { return Read(&SkyloftConfigData::minCLIVersion); }
  std::string MinRecommendedCLIVersion() const override { return Read(&SkyloftConfigData::minRecommendedCLIVersion); }
  std::vector<zt::PluginRepo> PluginRepos() const override { return Read(&SkyloftConfigData::pluginRepos); }
  std::string Locale() const override { return Read(&SkyloftConfigData::locale); }
  std::string Trace() const override { return Read(&SkyloftConfigData::trace); }
  std::string ColorEnabled() const override { return Read(&SkyloftConfigData::colorEnabled); }
  int HTTPTimeout() const override { return Read(&SkyloftConfigData::httpTimeout); }
  bool CheckCLIVersionDisabled() const override { return Read(&SkyloftConfigData::checkCLIVersionDisabled); }
  bool UsageStatsDisabled() const override { return Read(&SkyloftConfigData::usageStatsDisabled); }

  // The flag tells a found entry from the empty one returned when no name matches; among duplicate
  // names the first entry wins. The type needs its zt:: prefix because this method's own name
  // hides it inside the class.
  std::pair<zt::PluginRepo, bool> PluginRepo(const std::string& name) const override {
    return Read([&name](const SkyloftConfigData& d) {
      for (const zt::PluginRepo& repo : d.pluginRepos) {
        if (EqualsIgnoringCase(repo.name, name)) return std::pair{repo, true};
      }
      return std::pair{zt::PluginRepo{}, false};
    });
  }

  // With no minimum set, any text passes, even one that is not a version. Once a minimum is set, a
  // version that cannot be parsed on either side gives false. Versions are compared by precedence
  // and not as text: with a minimum of 1.9.0, both 1.9.0 and 1.10.0 pass.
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
    Write([&](auto& d) { d.cliInfoEndpoint = v; });
  }
  void SetCLIDownloadPage(const std::string& v) override {
    Write([&](auto& d) { d.cliDownloadPage = v; });
  }
  void SetCLILatestVersion(const std::string& v) override {
    Write([&](auto& d) { d.cliLatestVersion = v; });
  }
  void SetMinCLIVersion(const std::string& v) override {
    Write([&](auto& d) { d.minCLIVersion = v; });
  }
  void SetMinRecommendedCLIVersion(const std::string& v) override {
    Write([&](auto& d) { d.minRecommendedCLIVersion = v; });
  }
  // Appends without looking for an entry of the same name, so a duplicate stays hidden behind the
  // first one in PluginRepo.
  void SetPluginRepo(const zt::PluginRepo& repo) override {
    Write([&](auto& d) { d.pluginRepos.push_back(repo); });
  }
  void UnSetPluginRepo(const std::string& name) override {
    Write([&](SkyloftConfigData& d) {
      // Only the first match goes, so a duplicate behind it becomes the entry that PluginRepo
      // finds. When nothing matches the list is unchanged, but Write still saves the record.
      auto match = std::find_if(d.pluginRepos.begin(), d.pluginRepos.end(),
                                [&](const zt::PluginRepo& repo) { return EqualsIgnoringCase(repo.name, name); });
      if (match != d.pluginRepos.end()) d.pluginRepos.erase(match);
    });
  }
  void SetLocale(const std::string& v) override {
    Write([&](auto& d) { d.locale = v; });
  }
  void SetTrace(const std::string& v) override {
    Write([&](auto& d) { d.trace = v; });
  }
  void SetColorEnabled(const std::string& v) override {
    Write([&](auto& d) { d.colorEnabled = v; });
  }
  void SetHTTPTimeout(int v) override {
    Write([&](auto& d) { d.httpTimeout = v; });
  }
  void SetCheckCLIVersionDisabled(bool v) override {
    Write([&](auto& d) { d.checkCLIVersionDisabled = v; });
  }
  void SetUsageStatsDisabled(bool v) override {
    Write([&](auto& d) { d.usageStatsDisabled = v; });
  }

  // Cloud Foundry configuration file.
  std::string APIEndpoint() const override { return CF().target; }
  std::string APIVersion() const override { return CF().apiVersion; }
  bool HasAPIEndpoint() const override {
    // One copy is taken so that both fields come from the same state of the record; two calls of
    // CF() could fall on either side of an update or a reload.
    CFConfigData data = CF();
    return !data.apiVersion.empty() && !data.target.empty();
  }
  std::string AuthenticationEndpoint() const override { return CF().authorizationEndpoint; }
  std::string LoggregatorEndpoint() const override { return CF().loggregatorEndPoint; }
  std::string DopplerEndpoint() const override {
    std::string endpoint = CF().loggregatorEndPoint;
    if (size_t at = endpoint.find("loggregator"); at != std::string::npos) {
      endpoint.replace(at, std::string_view("loggregator").size(), "doppler");
    }
    return endpoint;
  }
  std::string UaaEndpoint() const override { return CF().uaaEndpoint; }
  std::string RoutingAPIEndpoint() const override { return CF().routingAPIEndpoint; }
  std::string SSHOAuthClient() const override { return CF().sshOAuthClient; }
  std::string AccessToken() const override { return CF().accessToken; }
  std::string RefreshToken() const override { return CF().refreshToken; }
  zt::OrganizationFields OrganizationFields() const override { return ToOrganizationFields(CF().organizationFields); }
  bool HasOrganization() const override {
    CFConfigData data = CF();
    return !data.organizationFields.guid.empty() && !data.organizationFields.name.empty();
  }
  zt::SpaceFields SpaceFields() const override { return CF().spaceFields; }
  bool HasSpace() const override {
    CFConfigData data = CF();
    return !data.spaceFields.guid.empty() && !data.spaceFields.name.empty();
  }
  // The user's facts are not stored anywhere: each call decodes the current access token, so they
  // follow SetAccessToken and are empty for a malformed token.
  std::string Username() const override { return DecodeAccessToken(AccessToken()).username; }
  std::string UserGUID() const override { return DecodeAccessToken(AccessToken()).userGUID; }
  std::string UserEmail() const override { return DecodeAccessToken(AccessToken()).email; }
  // Any stored token counts, since it is not decoded here.
  bool IsLoggedIn() const override { return !AccessToken().empty(); }
  bool IsSSLDisabled() const override { return CF().sslDisabled; }

  std::string Domain() const override {
    std::string endpoint = APIEndpoint();
    if (endpoint.empty()) return {};
    std::optional<std::string> host = URLHost(endpoint);
    if (!host) return {};
    size_t dot = host->find('.');
    if (dot == std::string::npos || dot + 1 == host->size()) return *host;
    return host->substr(dot + 1);
  }

  // Each Cloud Foundry setter is a store update of its own with its own save, so setting several
  // values writes the file several times, and readers can see the steps in between.
  void SetAPIVersion(const std::string& v) override {
    UpdateCF([&](auto& d) { d.apiVersion = v; });
  }
  void SetAPIEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.target = v; });
  }
  void SetAuthenticationEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.authorizationEndpoint = v; });
  }
  void SetLoggregatorEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.loggregatorEndPoint = v; });
  }
  void SetDopplerEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.dopplerEndPoint = v; });
  }
  void SetUaaEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.uaaEndpoint = v; });
  }
  void SetRoutingAPIEndpoint(const std::string& v) override {
    UpdateCF([&](auto& d) { d.routingAPIEndpoint = v; });
  }
  void SetSSHOauthClient(const std::string& v) override {
    UpdateCF([&](auto& d) { d.sshOAuthClient = v; });
  }
  void SetAccessToken(const std::string& v) override {
    UpdateCF([&](auto& d) { d.accessToken = v; });
  }
  void SetRefreshToken(const std::string& v) override {
    UpdateCF([&](auto& d) { d.refreshToken = v; });
  }
  void SetOrganizationFields(const zt::OrganizationFields& fields) override {
    UpdateCF([&](auto& d) { d.organizationFields = ToCFOrganizationFields(fields); });
  }
  void SetSpaceFields(const zt::SpaceFields& fields) override {
    UpdateCF([&](auto& d) { d.spaceFields = fields; });
  }
  void SetSSLDisabled(bool v) override {
    UpdateCF([&](auto& d) { d.sslDisabled = v; });
  }

  // The new store reads the file on its first use, so the reload itself does no file work and
  // reports no failure. It also starts with writing allowed again, whatever the old store found
  // when it loaded.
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
  // Without a location the path stays empty. CFConfigStore answers an empty path with an empty
  // record, does not write it and reports nothing on loading, because the failure is passed on
  // here; the host settings work as usual.
  if (auto located = CFConfigFilePath()) {
    cfPath = *located;
  } else if (onError) {
    onError(located.error());
  }
  return NewCoreConfigFromPath(cfPath, ConfigFilePath(), std::move(onError));
}

}  // namespace zt
