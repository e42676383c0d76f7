// Steps that `init` and `devinit` share: removing the old settings file, asking whether the local
// Docker daemon answers, and logging the local docker client in to the service's registry.
#pragma once

#include <string>

namespace zt {

class UI;

// Says that the old settings file is being deleted and deletes it; "OK" follows only when it
// existed. Whether the deletion worked does not matter to the caller.
void RemoveLegacyConfigFile(UI& ui);

// Runs `docker info` with no streams: true when the local daemon answered.
bool LocalDockerAnswers();

// Warns that the daemon is not reachable, so images cannot be pushed or pulled.
void WarnDockerUnreachable(UI& ui);

// Logs the local docker client in to the registry as "bearer" with the token and organisation.
// The password goes to docker's standard input, never into an argument list. Ends the command
// when docker refuses.
void LoginToRegistry(UI& ui, const std::string& registryHost, const std::string& tok, const std::string& orgId);

}  // namespace zt
