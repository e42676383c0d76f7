/*
 * Runs the steps that tie the local Docker client to the service, with the docker program as a
 * child process whose success decides the outcome. The daemon check only returns a result, leaving
 * it to the caller to warn and go on or to log in. A refused login, by contrast, ends the command.
 */
#include "containers-plugin/commands/local_docker.h"

#include <filesystem>
#include <system_error>

#include "containers-plugin/commands/docker_config.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/util.h"
#include "sdk/common/file_helpers.h"
#include "platform/child_process.h"
#include "sdk/terminal/ui.h"

namespace zt {

void RemoveLegacyConfigFile(UI& ui) {
  ui.Say(T("Deleting old configuration file..."));
  const std::string path = LegacyConfigPath();
  if (!FileExists(path)) return;
  // The error_code overload keeps a failed deletion from throwing, so the command goes on and OK
  // is still printed.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  ui.Ok();
}

bool LocalDockerAnswers() {
  return platform::RunChild({.program = "docker", .args = {"info"}, .streams = platform::ChildStreams::None}).Succeeded();
}

void WarnDockerUnreachable(UI& ui) {
  ui.Warn(
      T("Your system was authenticated with the Zanthe Containers API,\nhowever the local Docker daemon is not reachable "
        "to authenticate it\nwith the Zanthe Containers registry. You can still run Zanthe Containers\non the cloud but "
        "will not be able to push or pull images."));
}

void LoginToRegistry(UI& ui, const std::string& registryHost, const std::string& tok, const std::string& orgId) {
  ui.Ok();
  ui.Say(T("\nAuthenticating with registry at host name {{.Host}}", {{"Host", registryHost}}));
  // Token "abc" and organisation "42" reach docker's standard input as "abc|42". Output is
  // captured so that the failure message can quote it.
  const platform::ChildOutcome login = platform::RunChild({
      .program = "docker",
      .args = {"login", "-u", "bearer", "--password-stdin", registryHost},
      .streams = platform::ChildStreams::Captured,
      .input = tok + "|" + orgId,
  });
  // Failed does not return, so the lines below run only after a successful login.
  if (!login.Succeeded()) {
    ui.Failed(T("The attempt to authenticate with the Zanthe Containers registry at host name {{.Host}} "
                     "failed.\n**** {{.Error}}\n****{{.Output}}\n\nThe Docker local daemon might not be running. You "
                     "can still run Zanthe Containers on the cloud.",
                     {{"Host", registryHost}, {"Error", login.errorText}, {"Output", login.output}}));
  }
  ui.Ok();
  ui.Say(T("Your container was authenticated with the Zanthe Containers registry."));
}

}  // namespace zt
