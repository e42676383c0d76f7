/*
 * Runs the local docker client for the plug-in's set-up steps and words their outcomes. Each
 * docker start here goes through RunDocker, which ends the command when a signal arrived and
 * otherwise hands the outcome back for its caller to judge. ProbeLocalDocker turns that outcome
 * into a DockerProbe for WarnDockerUnreachable, while LoginToRegistry first has the host checked
 * and then treats a failed login as the end of the command.
 */
#include "containers-plugin/commands/docker/local_docker.h"

#include <filesystem>
#include <system_error>

#include "base/integer.h"
#include "containers-plugin/commands/docker/docker_config.h"
#include "containers-plugin/i18n/i18n.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "sdk/common/ending.h"
#include "sdk/common/file_helpers.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// Plain range comparisons give the same answer in every locale and, unlike the <cctype> functions,
// are defined for negative char values, which bytes above 127 can be.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAddressHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// 1 to 65535, digits only.
bool IsPortText(std::string_view port) {
  // 65535 has five digits, so a longer text is refused before any conversion.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!IsAsciiDigit(c)) return false;
  }
  const std::optional<std::int64_t> value = ParseDecimal(port);
  return value && *value >= 1 && *value <= 65535;
}

// Dot-separated labels of letters, digits, "-" and "_", none empty and none starting with "-";
// this covers IPv4 addresses too.
bool IsHostNameText(std::string_view name) {
  // 253 characters for the name and 63 for a label are the DNS limits.
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  // Each round takes the label up to the next dot. In "a..b" the second round starts on a dot, and
  // in "a." it starts at the end of the text; both give an empty label and are refused.
  while (true) {
    const std::size_t dot = name.find('.', start);
    const std::string_view label =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-') return false;
    for (char c : label) {
      if (!IsAsciiAlnum(c) && c != '-' && c != '_') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The inside of "[...]": hexadecimal groups, colons and an IPv4 tail.
bool IsIPv6Text(std::string_view address) {
  // A test of the characters, not a full parse: "::1" passes, while "1234" fails because an
  // address needs a colon.
  if (address.size() < 2 || address.find(':') == std::string_view::npos) return false;
  for (char c : address) {
    if (!IsAddressHexDigit(c) && c != ':' && c != '.') return false;
  }
  return true;
}

}  // namespace

void RemoveLegacyConfigFile(UI& ui) {
  ui.Say(T("Deleting old configuration file..."));
  const std::string path = LegacyConfigPath();
  if (!FileExists(path)) return;
  // With an error_code argument, remove reports a failure there instead of throwing, so a file
  // that cannot be deleted does not stop the command.
  std::error_code ignored;
  std::filesystem::remove(platform::NativePath(path), ignored);
  ui.Ok();
}

platform::ChildOutcome RunDocker(platform::ChildCommand command) {
  command.program = "docker";
  platform::ChildOutcome outcome = platform::RunChild(command);
  // Thrown before the caller sees the outcome, so an interrupted docker is not mistaken for an
  // unreachable daemon or a refused login.
  if (outcome.signalReceived != 0) throw Exit(outcome.ShellStatus());
  return outcome;
}

void FailDockerNotStarted(const platform::ChildOutcome& outcome, UI& ui) {
  ui.Failed(T("docker could not be started: {{.Error}}", {{"Error", outcome.startFailure}}));
  throw QuietEnd();  // not reached: the compiler does not take a virtual [[noreturn]] for granted
}

std::chrono::milliseconds DockerProbeTimeout() {
  const std::optional<std::int64_t> seconds = ParseDecimal(platform::GetEnv("ZT_DOCKER_PROBE_TIMEOUT").value_or(""));
  // The upper bound is one day, 86400 s. "90" gives 90000 ms, while "0" and "86401" both fall back
  // to the default.
  if (seconds && *seconds > 0 && *seconds <= 24 * 3600) return std::chrono::seconds(*seconds);
  return kDefaultDockerProbeTimeout;
}

std::string StoppedChildText(const platform::ChildCommand& command) {
  std::string shown = command.program;
  for (const std::string& arg : command.args) shown += " " + arg;
  // Rounds up to whole seconds, so a limit of 400 ms is shown as 1 s rather than 0 s, and 1500 ms
  // as 2 s.
  return T("{{.Command}} did not end within {{.Seconds}} s and was stopped.",
           {{"Command", PrintableText(shown)},
            {"Seconds", std::to_string(std::chrono::ceil<std::chrono::seconds>(command.timeout).count())}});
}

DockerProbe ProbeLocalDocker() {
  const platform::ChildCommand info{
      .program = "docker", .args = {"info"}, .streams = platform::ChildStreams::kNone, .timeout = DockerProbeTimeout()};
  const platform::ChildOutcome outcome = RunDocker(info);
  // The time limit text is built from the same command that ran, so it names the limit actually
  // used. When answers is false and stopped is empty, docker failed for some reason other than the
  // limit.
  return {.answers = outcome.Succeeded(), .stopped = outcome.timedOut ? StoppedChildText(info) : std::string()};
}

void WarnDockerUnreachable(const DockerProbe& probe, UI& ui) {
  ui.Warn(T(
      "Your system was authenticated with the Zanthe Containers API,\nhowever the local Docker daemon is not reachable "
      "to authenticate it\nwith the Zanthe Containers registry. You can still run Zanthe Containers\non the cloud but "
      "will not be able to push or pull images."));
  if (!probe.stopped.empty()) ui.Warn(probe.stopped);
}

bool IsRegistryHostForm(std::string_view host) {
  std::string_view port;
  // Brackets are handled first because the address inside has colons of its own.
  // "[2001:db8::1]:5000" is cut at the "]", leaving ":5000", whose text after the colon must be a
  // port; anything else behind the bracket is refused.
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || !IsIPv6Text(host.substr(1, close - 1))) return false;
    const std::string_view rest = host.substr(close + 1);
    return rest.empty() || (rest.front() == ':' && IsPortText(rest.substr(1)));
  }
  // Splits at the first colon, so "localhost:5000" gives host "localhost" and port "5000". An IPv6
  // address without brackets fails: "::1" leaves ":1" as the port, which is not all digits.
  // "host:" fails too, on its empty port.
  const std::size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (!IsPortText(port)) return false;
  }
  return IsHostNameText(host);
}

void RequireRegistryHostForm(const std::string& registryHost, UI& ui) {
  if (IsRegistryHostForm(registryHost)) return;
  // The refused text can hold control characters, so it goes through PrintableText before it is
  // shown.
  ui.Failed(
      T("The registry host \"{{.Host}}\" that the service sent is not a host name with an optional port. "
        "Docker was not logged in to it.",
        {{"Host", PrintableText(registryHost)}}));
}

void LoginToRegistry(UI& ui, const std::string& registryHost, const std::string& tok, const std::string& orgId) {
  // Must come before docker is started: from here on registryHost is passed to docker unchanged,
  // and only messages use the PrintableText form.
  RequireRegistryHostForm(registryHost, ui);
  const std::string shownHost = PrintableText(registryHost);
  ui.Ok();
  ui.Say(T("\nAuthenticating with registry at host name {{.Host}}", {{"Host", shownHost}}));
  // The server comes after "--", so that nothing docker is given to log in to reads as an option.
  const platform::ChildOutcome login = RunDocker({
      .program = "docker",
      .args = {"login", "-u", "bearer", "--password-stdin", "--", registryHost},
      .streams = platform::ChildStreams::kCaptured,
      .input = tok + "|" + orgId,
  });
  if (!login.Succeeded()) {
    std::string output = PrintableText(login.output);
    // The captured output may be incomplete; the added line tells the user how much of docker's
    // explanation is absent.
    if (login.droppedBytes > 0) {
      output += "\n" +
                T("... {{.Bytes}} more bytes of output were dropped.", {{"Bytes", std::to_string(login.droppedBytes)}});
    }
    ui.Failed(
        T("The attempt to authenticate with the Zanthe Containers registry at host name {{.Host}} "
          "failed.\n**** {{.Error}}\n****{{.Output}}\n\nThe Docker local daemon might not be running. You "
          "can still run Zanthe Containers on the cloud.",
          {{"Host", shownHost}, {"Error", login.errorText}, {"Output", output}}));
  }
  ui.Ok();
  ui.Say(T("Your container was authenticated with the Zanthe Containers registry."));
}

}  // namespace zt
