// init: prepares this machine for the service — new client certificates, the docker wrapper, the
// registry login, the registry settings and the instructions for using docker with the service.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/operator_settings.h"
#include "containers-plugin/commands/init/init_steps.h"
#include "containers-plugin/commands/docker/local_docker.h"
#include "containers-plugin/commands/docker/docker_config.h"
#include "containers-plugin/commands/options.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/state/module_state.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/commands/registry/registry_settings.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/commands/registry/registry_namespace.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/service/plugin_folders.h"
#include "sdk/common/file_helpers.h"
#include "sdk/configuration/core_config/cf_config_file.h"
#include "platform/child_process.h"
#include "platform/filesystem.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A staging address is served by the production deployment's sibling: "x.stage1.y" becomes
// "x.stage1.prod.y". Addresses that already name production, or name staging without a following
// label, stay as they are.
std::string RewriteStagingHost(const std::string& host) {
  if (!Contains(host, settings::kStagingLabel) || Contains(host, settings::kProductionLabel)) return host;
  const std::string cut = std::string(settings::kStagingLabel) + ".";
  const std::size_t at = host.find(cut);
  if (at == std::string::npos) return host;
  const std::size_t after = at + cut.size();
  return host.substr(0, after) + std::string(settings::kProductionLabel) + "." + host.substr(after);
}

bool IsNonProductionHost(std::string_view host) {
  for (std::string_view marker : settings::kNonProductionMarkers) {
    if (Contains(host, marker)) return true;
  }
  return false;
}

// False when the user's Docker configuration cannot be read or is not JSON: the warning has been
// shown and init stops there.
bool DockerConfigAllowsLogin(UI& ui) {
  const std::string path = DockerConfigPath();
  if (!FileExists(path)) return true;
  Result<std::string> text = platform::ReadFile(path);
  if (!text) {
    ui.Warn(text.error().Text());
    return false;
  }
  Result<nlohmann::ordered_json> config = ParseDockerConfig(*text);
  if (!config) {
    ui.Warn(config.error().Text());
    return false;
  }
  if (config->contains("HttpHeaders")) {
    ui.Warn(
        T("You have HttpHeader setting in Docker config file, this may fail our authentication if you are "
          "using an expired token"));
  }
  return true;
}

// Shows the user's registry address; a failed lookup only warns, init goes on.
void ShowPrivateRepository(const RunContext& run, const std::string& certDir, const std::string& registryHost) {
  const RequestClient sent =
      SendApiRequest(run, {.method = "GET", .path = "/registry/namespaces", .certFolder = certDir}, run.ui);
  const std::optional<net::HttpResponse>& response = sent.Response();
  if (!response || response->statusCode != 200) {
    run.ui.Warn(T("Failed to get your private Skyloft repository."));
    return;
  }
  run.ui.Prompt(T("Your private Skyloft repository is URL: {{.Host}}/{{.Namespace}}",
                  {{"Host", PrintableText(registryHost)}, {"Namespace", PrintableText(NamespaceOf(response->body))}}));
}

}  // namespace

void DeclareInitOptions(FlagSet& flags, InitOptions& o) {
  flags.Var(o.host, "host", "CCSAPI_HOST");  // the parse error's option list keeps the untranslated text
  flags.SetHelpText("host", T("The containers API host, instead of the one derived from the API endpoint"));
  flags.Var(o.force, "force", T("Force"), "f", T("Force"));
}

void Init(RunContext& run, const Args& /*all*/) { InitSpace(run, OptionValues<InitOptions>(run)); }

void InitSpace(RunContext& run, const InitOptions& options) {
  const std::string& host = options.host;

  if (!host.empty()) run.ccsHost = WithoutUserInfo(host.starts_with("https") ? host : "https://" + host);
  run.ccsHost = RewriteStagingHost(run.ccsHost);
  // Whatever could stop init is found before anything on disk changes: names that cannot be
  // certificate folders, and a settings file that cannot be read (reading it creates it when
  // missing, as the first write would).
  CheckCertFolderNames(run.ccsHost, run.spaceId, run.ui);
  (void)ReadRegistrySettings(run);

  const ParsedURL parsed = UrlParsing(run.ccsHost);
  const DockerEndpoint endpoint{parsed.host, parsed.port.empty() ? std::string(kNginxPort) : parsed.port};

  RemoveLegacyConfigFile(run.ui);
  if (IsNonProductionHost(parsed.host)) StoreRegistrySettings(run, DerivedRegistryHost(run.ccsHost));

  run.headers["X-Auth-RefreshToken"] =
      ReadCFConfigFile([&run](const Error& failure) { run.ui.Warn(failure.Text()); }).refreshToken;
  StoredCerts certs;
  {
    // One init of this home at a time asks for a set and stores it: the set stored last is the one
    // issued last, and the wrapper names it.
    const platform::FolderLock credentials = PrepareCredentialFolders(run);
    certs = FetchClientCertificates(run);
    RequireRegistryHostForm(certs.regHost, run.ui);
    WriteDockerWrapper(certs, endpoint, run.ui);
  }

  run.ui.Say(T("Checking local Docker configuration..."));
  const DockerProbe docker = ProbeLocalDocker();
  if (!DockerConfigAllowsLogin(run.ui)) return;
  const std::string certDir = CertFolder(parsed.host, run.spaceId, run.devMode, run.ui);
  if (!docker.answers) {
    WarnDockerUnreachable(docker, run.ui);
  } else {
    LoginToRegistry(run.ui, certs.regHost, run.tok, run.orgId);
    ShowPrivateRepository(run, certDir, certs.regHost);
  }
  StoreRegistrySettings(run, certs.regHost);
  SayUsageInstructions(endpoint, certDir, run.ui);

  const platform::ChildCommand lastCommand{
      .program = "docker",
      .args = {"--tlsverify", "--tlscacert", certs.caPath, "--tlscert", certs.certPath, "--tlskey", certs.keyPath, "-H",
               endpoint.host + ":" + endpoint.port},
      .streams = platform::ChildStreams::kNone,
      .timeout = DockerProbeTimeout(),
  };
  const platform::ChildOutcome finalRun = RunDocker(lastCommand);
  if (!finalRun.started) FailDockerNotStarted(finalRun, run.ui);
  if (finalRun.timedOut) run.ui.Failed(StoppedChildText(lastCommand));
  if (!finalRun.Succeeded()) Check(Fail(finalRun.errorText), run.ui);
}

}  // namespace zt
