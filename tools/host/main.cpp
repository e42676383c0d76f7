// skyloft: a minimal host tool that runs the zt plug-in the way the real host does.
//
//   skyloft zt WORD [ARGUMENTS...]
//   skyloft api [URL]                            (login_state.h)
//   skyloft login [-u USER] [-o ORG] [-s SPACE]
//
// Finds the plug-in (zanthe-containers beside this program, or $SKYLOFT_ZT_PLUGIN), checks that
// its metadata offers WORD in the namespace zt (or the catch-all "*"), then replaces itself with
// the plug-in, run with WORD and the other arguments unchanged: streams and exit status are the
// plug-in's own. With no WORD it runs help. The metadata is read once per plug-in file and kept
// (metadata_cache.h), as a real host reads it once, at install.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "login_state.h"
#include "metadata_cache.h"
#include "metadata_request.h"
#include "zt_commands.h"

namespace {

constexpr int kFailure = 1;
constexpr int kCannotRun = 126;  // what a shell answers for a program it cannot run

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kFailure;
}

// The plug-in as the build lays it out: beside this program.
std::string DefaultPluginPath() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "zanthe-containers";
  const std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "zanthe-containers";
}

std::string PluginPath() {
  const char* chosen = std::getenv("SKYLOFT_ZT_PLUGIN");
  return chosen != nullptr && chosen[0] != '\0' ? chosen : DefaultPluginPath();
}

// The plug-in's zt commands: from the cache when the plug-in file is unchanged, else from its
// metadata, which is then kept. Fails with the message that says why the plug-in cannot serve zt.
std::expected<zt::host::CommandNames, std::string> ZtCommands(const std::string& plugin) {
  const std::optional<zt::host::MetadataCache> cache = zt::host::MetadataCache::For(plugin);
  if (cache) {
    if (std::optional<zt::host::CommandNames> names = cache->Read()) return *names;
  }
  const std::optional<std::string> metadata = zt::host::RequestMetadata(plugin);
  if (!metadata) return std::unexpected("skyloft: the plug-in did not answer the metadata request");
  auto names = zt::host::ZtCommandsFromMetadata(*metadata);
  if (names && cache) cache->Write(*names);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> rest(argv + std::min(argc, 2), argv + argc);
  if (argc >= 2 && std::strcmp(argv[1], "api") == 0) return zt::host::Api(rest);
  if (argc >= 2 && std::strcmp(argv[1], "login") == 0) return zt::host::Login(rest);
  if (argc < 2 || std::strcmp(argv[1], "zt") != 0) {
    return Fail(
        "usage: skyloft zt COMMAND [ARGUMENTS...]\n       skyloft api [URL]\n"
        "       skyloft login [-u USER] [-o ORG] [-s SPACE]");
  }
  const std::string plugin = PluginPath();
  if (::access(plugin.c_str(), X_OK) != 0) {
    return Fail("skyloft: no plug-in at " + plugin + " (build it, or set SKYLOFT_ZT_PLUGIN)");
  }

  std::vector<char*> args = {const_cast<char*>(plugin.c_str())};
  static char help[] = "help";
  if (argc == 2) {
    args.push_back(help);
  } else {
    args.insert(args.end(), argv + 2, argv + argc);
  }
  args.push_back(nullptr);

  const std::string word = args[1];
  const auto commands = ZtCommands(plugin);
  if (!commands) return Fail(commands.error());
  if (!zt::host::Offers(*commands, word)) return Fail("skyloft: 'zt " + word + "' is not a registered command");

  ::execv(plugin.c_str(), args.data());
  Fail("skyloft: cannot run " + plugin + ": " + std::strerror(errno));
  return kCannotRun;
}
