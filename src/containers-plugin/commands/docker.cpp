// The docker pass-through: Docker commands run by the local docker client against the service's
// Docker endpoint, authenticated with the client certificates that `init` stored.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/util.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "sdk/common/abort.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// The service's Docker endpoint always listens on this port, whatever port the API address names.
constexpr std::string_view kDockerPort = "8443";

// Ends the command unless `init` has created the certificate folder. Only the folder is looked
// at: missing files show up as docker's own TLS error.
void RequireInitialisedFolder(const std::string& certDir) {
  std::error_code error;
  (void)std::filesystem::status(certDir, error);
  if (!error) return;
  if (error == std::errc::no_such_file_or_directory) {
    StdUI().Failed(T("The Zanthe Containers CLI must be initialized. Enter \"{{.Command}}\" to initialize it.\n",
                     {{"Command", CommandColor("skyloft zt init")}}));
  }
  check(Fail("stat " + certDir + ": " + error.message()));
}

// The options that point docker at the service: TLS with the stored certificates, or in developer
// mode the plain development endpoint.
Args EndpointOptions(const std::string& ccsHost, const std::string& spaceId) {
  if (icDev) {
    // A certificate setting inherited from the user's shell would make docker try TLS.
    platform::UnsetEnv("DOCKER_CERT_PATH");
    platform::UnsetEnv("DOCKER_TLS_VERIFY");
    if (ccsHost.find("containers") != std::string::npos) StdUI().Failed("unset ZT_DEV and try again.");
    return {"-H=" + std::string(WithoutPrefix(ccsHost, "http://"))};
  }
  const std::string certDir = getCertHome(ccsHost, spaceId);
  RequireInitialisedFolder(certDir);
  return {
      "--tlsverify",
      "--tlscacert=" + certDir + "/ca.pem",
      "--tlscert=" + certDir + "/cert.pem",
      "--tlskey=" + certDir + "/key.pem",
      "-H=" + std::string(WithoutPrefix(ccsHost, "https://")) + ":" + std::string(kDockerPort),
  };
}

// Containers started through the service run detached unless the user asked for an interactive
// session with exactly "-it".
Args SubcommandArgs(const Args& args) {
  Args rest(args.begin() + 1, args.end());
  if (rest.size() >= 2 && rest[0] == "run" && rest[1] != "-it") rest.insert(rest.begin() + 1, "-d");
  return rest;
}

}  // namespace

void MultiCmd::ZtDocker(const std::string& spaceId, const Args& args) {
  if (args.size() < 2) commandFail();  // dispatch always passes "zt" and the subcommand
  platform::ChildCommand docker{.program = "docker", .args = EndpointOptions(ccsHost, spaceId),
                                .streams = platform::ChildStreams::ToOurOutput};
  const Args rest = SubcommandArgs(args);
  docker.args.insert(docker.args.end(), rest.begin(), rest.end());

  StdUI().Writer().Flush();
  const platform::ChildOutcome outcome = platform::RunChild(docker);
  if (outcome.Succeeded()) return;
  if (outcome.ExitedWith(1)) commandFail();
  // Docker's own status says what went wrong (125: docker itself, 126/127: the container's
  // command, anything else: the command's status), so it becomes ours; docker has already said why.
  // A docker that could not be started or was killed has no status to pass on.
  if (outcome.started && outcome.exitStatus > 1) throw ExitRequest(outcome.exitStatus);
  PanicQuietly();
}

}  // namespace zt
