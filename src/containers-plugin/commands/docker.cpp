// The docker pass-through: Docker commands run by the local docker client against the service's
// Docker endpoint, authenticated with the client certificates that `init` stored.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/state/module_state.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/commands/docker/local_docker.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/service/plugin_folders.h"
#include "base/trim.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "sdk/common/ending.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// Ends the command unless `init` has created the certificate folder. Only the folder is looked
// at: missing files show up as docker's own TLS error.
void RequireInitialisedFolder(const std::string& certDir, UI& ui) {
  std::error_code error;
  (void)std::filesystem::status(platform::NativePath(certDir), error);
  if (!error) return;
  if (error == std::errc::no_such_file_or_directory) {
    ui.Failed(T("The Zanthe Containers CLI must be initialized. Enter \"{{.Command}}\" to initialize it.\n",
                {{"Command", CommandColor("skyloft zt init")}}));
  }
  Check(Fail("stat " + certDir + ": " + error.message()), ui);
}

// The options that point docker at the service: TLS with the stored certificates, or in developer
// mode the plain development endpoint.
Args EndpointOptions(const RunContext& run) {
  if (run.devMode) {
    // A certificate setting inherited from the user's shell would make docker try TLS.
    platform::UnsetEnv("DOCKER_CERT_PATH");
    platform::UnsetEnv("DOCKER_TLS_VERIFY");
    if (run.ccsHost.find("containers") != std::string::npos) run.ui.Failed(T("unset ZT_DEV and try again."));
    return {"-H=" + std::string(WithoutPrefix(run.ccsHost, "http://"))};
  }
  const std::string certDir = CertFolder(run.ccsHost, run.spaceId, run.devMode, run.ui);
  RequireInitialisedFolder(certDir, run.ui);
  return {
      "--tlsverify",
      "--tlscacert=" + certDir + "/ca.pem",
      "--tlscert=" + certDir + "/cert.pem",
      "--tlskey=" + certDir + "/key.pem",
      "-H=" + std::string(WithoutPrefix(run.ccsHost, "https://")) + ":" + std::string(kNginxPort),
  };
}

}  // namespace

void ZtDocker(RunContext& run, const Args& args) {
  if (args.empty()) CommandFail(run.ui);  // the docker command word always comes first
  platform::ChildCommand docker{
      .program = "docker", .args = EndpointOptions(run), .streams = platform::ChildStreams::kToOurOutput};
  docker.args.insert(docker.args.end(), args.begin(), args.end());

  run.ui.Writer().Flush();
  const platform::ChildOutcome outcome = RunDocker(docker);
  if (!outcome.started) FailDockerNotStarted(outcome, run.ui);
  if (outcome.Succeeded()) return;
  if (outcome.ExitedWith(1)) CommandFail(run.ui);
  // Docker's own status says what went wrong (125: docker itself, 126/127: the container's
  // command, anything else: the command's status), so it becomes ours; docker has already said
  // why. A docker that a signal ended gives 128 + the signal's number, as a shell reports it.
  throw Exit(outcome.ShellStatus());
}

// Containers started through the service run detached unless the user asked for an interactive
// session with exactly "-it".
void DockerRun(RunContext& run, const Args& args) {
  if (args.size() < 2 || args[1] == "-it") return ZtDocker(run, args);
  Args detached = args;
  detached.insert(detached.begin() + 1, "-d");
  ZtDocker(run, detached);
}

}  // namespace zt
