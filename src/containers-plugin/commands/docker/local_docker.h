// Steps that `init` and `devinit` share: removing the old settings file, asking whether the local
// Docker daemon answers, and logging the local docker client in to the service's registry; and
// how every command starts the local docker client.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace zt {

class UI;

// Says that the old settings file is being deleted and deletes it; "OK" follows only when it
// existed. Whether the deletion worked does not matter to the caller.
void RemoveLegacyConfigFile(UI& ui);

// Runs the local docker client as `command` says (its program is always "docker"). When a
// termination signal reached us while docker ran, docker got it too and has been waited for: the
// command then ends at once with docker's status as a shell gives it (128 + N for a docker that
// signal N ended).
platform::ChildOutcome RunDocker(platform::ChildCommand command);

// Ends the command: FAILED, "docker could not be started: " and the system's reason.
[[noreturn]] void FailDockerNotStarted(const platform::ChildOutcome& outcome, UI& ui);

// How long a probe of the local docker client (`docker info`, init's last run) may take before it
// is stopped and counts as failed: ZT_DOCKER_PROBE_TIMEOUT seconds when that is a whole number
// above 0, otherwise 60 s.
inline constexpr std::chrono::seconds kDefaultDockerProbeTimeout{60};
std::chrono::milliseconds DockerProbeTimeout();

// What `docker info` told about the local daemon.
struct DockerProbe {
  bool answers = false;  // it answered in time
  std::string stopped;   // it was stopped at its time limit: the line that says so; else empty
};

// Runs `docker info` with no streams.
DockerProbe ProbeLocalDocker();

// Warns that the daemon is not reachable, so images cannot be pushed or pulled; when the probe was
// stopped for taking too long, a line after the warning says which command did not end.
void WarnDockerUnreachable(const DockerProbe& probe, UI& ui);

// The line for a child stopped at its time limit, naming the program and its arguments:
// "docker info did not end within 4 s and was stopped."
std::string StoppedChildText(const platform::ChildCommand& command);

// True for a host name or address with an optional port: "registry.example.net",
// "localhost:5000", "192.0.2.7:443", "[2001:db8::1]:5000". Nothing that could read as an option
// or hold a blank, a control character or a path ("", "-x", "a b", "a/b") passes.
bool IsRegistryHostForm(std::string_view host);

// Ends the command with a message, before docker runs, when the registry host the service named
// is not of that form.
void RequireRegistryHostForm(const std::string& registryHost, UI& ui);

// Logs the local docker client in to the registry as "bearer" with the token and organisation.
// The password goes to docker's standard input, never into an argument list. Ends the command
// when docker refuses.
void LoginToRegistry(UI& ui, const std::string& registryHost, const std::string& tok, const std::string& orgId);

}  // namespace zt
