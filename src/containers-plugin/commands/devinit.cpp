// devinit: prepares this machine for a development deployment of the service, which takes token
// headers instead of client certificates: registry login, the user's registry address, and the
// token headers in the local docker client's configuration so that docker sends them too.
#include <string>

#include <nlohmann/json.hpp>

#include "base/operator_settings.h"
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
#include "platform/filesystem.h"
#include "sdk/configuration/disk_persistor.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// Adds the token headers to the docker client's configuration, keeping everything else in it.
// The file then holds the token, so it is readable by its owner only. Problems with an existing
// file are shown as warnings: the rest of devinit has already worked.
void AddHeadersToDockerConfig(const std::string& tok, const std::string& spaceId, UI& ui) {
  const std::string path = DockerConfigPath();
  std::string text;
  if (FileExists(path)) {
    Result<std::string> read = platform::ReadFile(path);
    if (!read) {
      ui.Warn(read.error().Text());
      return;
    }
    text = std::move(*read);
  } else {
    Check(platform::MakeDirs(platform::DirName(path), 0700), ui);
  }
  Result<nlohmann::ordered_json> config = ParseDockerConfig(text);
  if (!config) {
    ui.Warn(config.error().Text());
    return;
  }
  if (!MergeHttpHeaders(*config, {{"X-Auth-Project-Id", spaceId}, {"X-Auth-Token", tok}})) {
    ui.Warn(T("The HttpHeaders entry of the Docker configuration file was not an object and has been replaced."));
  }
  // Replacing the mode with the content leaves no moment where the token is readable by others.
  Result<void> written = WriteFileAtomically(path, IndentedJSON(*config), 0600, ExistingFileMode::kReplace);
  if (!written) ui.Warn(written.error().Text());
}

}  // namespace

void DeclareDevInitOptions(FlagSet& flags, DevInitOptions& o) { flags.Var(o.host, "host", "CCSAPI_HOST"); }

void DevInit(RunContext& run, const Args& /*all*/) {
  const std::string host = OptionValues<DevInitOptions>(run).host;
  if (host.empty()) run.ui.Failed(T("Development mode must have --host set.\n"));
  // The space travels in a header, not a folder name, but a GUID that could leave a folder is
  // refused the same way everywhere.
  CheckCertFolderNames("", run.spaceId, run.ui);

  run.ccsHost = host.starts_with("http") ? host : "http://" + host;
  const ParsedURL parsed = UrlParsing(run.ccsHost);
  const std::string apiBase = parsed.url + "/" + kVerNum;
  const std::string devAddress = parsed.host + ":" + parsed.port;
  const std::string registryHost(settings::kDevRegistryHost);

  RemoveLegacyConfigFile(run.ui);
  StoreRegistrySettings(run, registryHost);

  run.ui.Say(T("Checking local Docker configuration..."));
  if (const DockerProbe docker = ProbeLocalDocker(); !docker.answers) {
    WarnDockerUnreachable(docker, run.ui);
    return;
  }
  LoginToRegistry(run.ui, registryHost, run.tok, run.orgId);

  // Developer mode may not be on yet: the host is the one just given, reached with the token headers.
  const std::string body =
      ContainersApiCall(run, {.method = "GET", .auth = Auth::kToken, .address = apiBase + "/registry/namespaces"});
  run.ui.Prompt(T("Your private Skyloft repository is URL: {{.Host}}/{{.Namespace}}",
                  {{"Host", registryHost}, {"Namespace", NamespaceOf(body)}}));

  run.ui.Say(T("Successfully logged into the dev mode on {{.Address}}", {{"Address", devAddress}}));
  run.ui.Warn(T("Adding Headers to docker configuration file..."));
  AddHeadersToDockerConfig(run.tok, run.spaceId, run.ui);
  run.ui.Say(T("Do the following to use developer mode"));
  run.ui.Warn(T("export ZT_DEV=true\n"));
  run.ui.Ok();
}

}  // namespace zt
