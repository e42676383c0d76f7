// init on Windows: the docker wrapper "zanthe-containers.bat", and the lines that point a plain
// docker client at the service in the command prompt (cmd.exe) and in PowerShell.
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/commands/init/init_steps.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/service/plugin_folders.h"
#include "platform/filesystem.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// Characters cmd.exe reads specially outside quotes. A value without any of them is written as it
// stands; one with them (a home folder with a blank, a name with "&") is quoted, so that it stays
// one word and can never become a second command.
bool IsPlainForCmd(std::string_view text) {
  return !text.empty() && text.find_first_of(" \t&|<>^()%!\"';,=") == std::string_view::npos;
}

// A value inside a batch file: quoted when needed, "%" doubled (a batch file reads "%%" as "%"),
// a quote doubled.
std::string BatchWord(std::string_view text) {
  if (IsPlainForCmd(text)) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '%') quoted += '%';
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// "set NAME=VALUE" as typed at the prompt; a value cmd.exe would read specially goes inside the
// quoted form set "NAME=VALUE", which keeps it one value.
std::string SetLine(std::string_view name, std::string_view value) {
  if (IsPlainForCmd(value)) return fmt::format("\tset {}={}\n", name, value);
  return fmt::format("\tset \"{}={}\"\n", name, value);
}

// Text between PowerShell's double quotes: the backtick escapes what would expand or end it.
std::string PowerShellText(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '`' || c == '$' || c == '"') escaped += '`';
    escaped += c;
  }
  return escaped;
}

std::string HostPort(const DockerEndpoint& endpoint) { return endpoint.host + ":" + endpoint.port; }

// A heading followed by three command lines, each coloured as a whole; printed the way a list of
// values is printed: separated by blanks, ended by one line end.
void SayShellBlock(const std::string& heading, const std::string& host, const std::string& certPath,
                   const std::string& verify, UI& ui) {
  ui.Say(heading + " " + CommandColor(host) + " " + CommandColor(certPath) + " " + CommandColor(verify));
}

}  // namespace

void WriteDockerWrapper(const StoredCerts& certs, const DockerEndpoint& endpoint, UI& ui) {
  const std::string path = fmt::format("{}\\{}", ZtHomeFolder(), "zanthe-containers.bat");
  const std::string launch =
      fmt::format("docker --tlsverify --tlscacert={} --tlscert={} --tlskey={} -H={}", BatchWord(certs.caPath),
                  BatchWord(certs.certPath), BatchWord(certs.keyPath), BatchWord(HostPort(endpoint)));
  Check(platform::WriteSecretFile(path, fmt::format("{} %*\n", launch), 0755), ui);
}

void SayShellBlocks(const DockerEndpoint& endpoint, const std::string& certDir, UI& ui) {
  const std::string hostPort = HostPort(endpoint);
  SayShellBlock(T("\nIf you are using a Windows command prompt (cmd.exe), copy and paste the following commands:\n\n"),
                SetLine("DOCKER_HOST", "tcp://" + hostPort), SetLine("DOCKER_CERT_PATH", certDir),
                "\tset DOCKER_TLS_VERIFY=1", ui);
  SayShellBlock(T("\nIf you are using Windows PowerShell, copy and paste the following commands:\n\n"),
                fmt::format("\t$Env:DOCKER_HOST=\"tcp://{}\"\n", PowerShellText(hostPort)),
                fmt::format("\t$Env:DOCKER_CERT_PATH=\"{}\"\n", PowerShellText(certDir)),
                "\t$Env:DOCKER_TLS_VERIFY=\"1\"", ui);
}

}  // namespace zt
