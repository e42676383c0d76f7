// init on POSIX systems: the docker wrapper script for sh, and the lines that point a plain docker
// client at the service in bash or zsh and in fish.
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "containers-plugin/commands/init/init_steps.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/service/plugin_folders.h"
#include "platform/filesystem.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// Text a POSIX shell reads back as exactly this one word.
std::string QuoteForShell(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The same for fish, which also treats a backslash inside single quotes as an escape.
std::string QuoteForFish(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// A host name is left as it is unless it holds something either shell would read specially.
bool IsPlainWord(std::string_view text) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:";
  return !text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos;
}

std::string HostPort(const DockerEndpoint& endpoint) { return endpoint.host + ":" + endpoint.port; }

std::string ShellWord(std::string_view text) { return IsPlainWord(text) ? std::string(text) : QuoteForShell(text); }
std::string FishWord(std::string_view text) { return IsPlainWord(text) ? std::string(text) : QuoteForFish(text); }

// A heading followed by three command lines, each coloured as a whole; printed the way a list of
// values is printed: separated by blanks, ended by one line end.
void SayShellBlock(const std::string& heading, const std::string& host, const std::string& certPath,
                   const std::string& verify, UI& ui) {
  ui.Say(heading + " " + CommandColor(host) + " " + CommandColor(certPath) + " " + CommandColor(verify));
}

}  // namespace

void WriteDockerWrapper(const StoredCerts& certs, const DockerEndpoint& endpoint, UI& ui) {
  const std::string path = ZtHomeFolder() + "/zanthe-containers";
  const std::string script =
      "#!/bin/sh\n" + fmt::format("exec docker --tlsverify --tlscacert={} --tlscert={} --tlskey={} -H={} \"$@\"\n",
                                  QuoteForShell(certs.caPath), QuoteForShell(certs.certPath),
                                  QuoteForShell(certs.keyPath), ShellWord(HostPort(endpoint)));
  Check(platform::WriteSecretFile(path, script, 0755), ui);
}

void SayShellBlocks(const DockerEndpoint& endpoint, const std::string& certDir, UI& ui) {
  SayShellBlock(T("\nIf you are using bash or zsh, copy and paste the following commands:\n\n"),
                fmt::format("\texport DOCKER_HOST=tcp://{}\n", ShellWord(HostPort(endpoint))),
                fmt::format("\texport DOCKER_CERT_PATH={}\n", QuoteForShell(certDir)), "\texport DOCKER_TLS_VERIFY=1",
                ui);
  SayShellBlock(T("\nIf you are using fish, copy and paste the following commands:\n\n"),
                fmt::format("\tset -gx DOCKER_HOST tcp://{}\n", FishWord(HostPort(endpoint))),
                fmt::format("\tset -gx DOCKER_CERT_PATH {}\n", QuoteForFish(certDir)), "\tset -gx DOCKER_TLS_VERIFY 1",
                ui);
}

}  // namespace zt
