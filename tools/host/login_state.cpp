#include "login_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zt::host {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFailure = 1;
// A login state is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxStateSize = 1024 * 1024;
// The version of the API the stand-in reports for every endpoint: it asks none.
constexpr const char* kApiVersion = "2.150.0";
// What a login holds besides the endpoint: gone when the endpoint changes.
constexpr const char* kLoginMembers[] = {"AccessToken", "RefreshToken", "OrganizationFields", "SpaceFields"};

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kFailure;
}

// The folder that holds .cf, as the plug-in finds it.
std::optional<std::string> StateHome() {
  if (const char* cfHome = std::getenv("CF_HOME"); cfHome != nullptr && cfHome[0] != '\0') return cfHome;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  return std::nullopt;
}

struct StateFile {
  std::string folder;  // .../.cf
  std::string path;    // .../.cf/config.json
};

std::optional<StateFile> Locate() {
  const std::optional<std::string> home = StateHome();
  if (!home) return std::nullopt;
  return StateFile{*home + "/.cf", *home + "/.cf/config.json"};
}

// The state as stored; an empty object when there is none yet. A file that cannot be read or is
// not a JSON object gives the message that names it.
std::optional<Json> ReadState(const StateFile& file, std::string& problem) {
  std::ifstream in(file.path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return Json::object();
    problem = "skyloft: cannot read " + file.path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  text.resize(kMaxStateSize + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  Json state = text.size() > kMaxStateSize ? Json() : Json::parse(text, nullptr, false);
  if (!state.is_object()) {
    problem = "skyloft: " + file.path + " is not a login state (a JSON object); move it away to start afresh";
    return std::nullopt;
  }
  return state;
}

// Written whole to a new file that then replaces the old one, readable by the user alone: it
// holds the tokens.
bool WriteState(const StateFile& file, const Json& state, std::string& problem) {
  if (::mkdir(file.folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "skyloft: cannot create " + file.folder + ": " + std::strerror(errno);
    return false;
  }
  const std::string temporary = file.path + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = "skyloft: cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = state.dump(2) + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool complete = written == text.size() && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!complete || ::rename(temporary.c_str(), file.path.c_str()) != 0) {
    problem = "skyloft: cannot write " + file.path + ": " + std::strerror(complete ? errno : error);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string Base64Url(std::string_view bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 0x3f];
    }
  }
  if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3f];
  return out;  // without padding, as in a JWT
}

// A GUID-shaped name for an organisation or a space, the same for the same name: 64-bit FNV-1a
// of the kind and the name, in hex digits only, so that it is a safe folder name.
std::string GuidFor(std::string_view kind, std::string_view name) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto mix = [&hash](std::string_view text) {
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ULL;
    }
  };
  mix(kind);
  mix(":");
  mix(name);
  char text[40];
  std::snprintf(text, sizeof text, "%08llx-0000-4000-8000-%012llx", static_cast<unsigned long long>(hash >> 32),
                static_cast<unsigned long long>(hash & 0xffffffffffffULL));
  return text;
}

// The access token of a demo login: "bearer " and a JWT-shaped token whose claims name the user.
// The emulator reads nothing from it but its presence; its signature is no signature.
std::string DemoAccessToken(const std::string& user) {
  const Json header = {{"alg", "HS256"}};
  const Json claims = {{"user_id", user}, {"user_name", user}, {"email", user}};
  return "bearer " + Base64Url(header.dump()) + "." + Base64Url(claims.dump()) + "." + Base64Url("demo");
}

}  // namespace

int Api(std::span<char* const> args) {
  if (args.size() > 1) return Fail("usage: skyloft api [URL]");
  const std::optional<StateFile> file = Locate();
  if (!file) return Fail("skyloft: neither CF_HOME nor HOME is set: no place for the login state");
  std::string problem;
  std::optional<Json> state = ReadState(*file, problem);
  if (!state) return Fail(problem);

  const std::string current = state->value("Target", Json()).is_string() ? state->value("Target", "") : "";
  if (args.empty()) {
    if (current.empty()) return Fail("No API endpoint set. Use 'skyloft api URL' to set one.");
    std::printf("API endpoint: %s\n", current.c_str());
    return 0;
  }

  std::string url = args[0];
  if (url.find("://") == std::string::npos) url = "https://" + url;
  // A login belongs to the endpoint it was made at.
  if (url != current) {
    for (const char* member : kLoginMembers) state->erase(member);
  }
  (*state)["ConfigVersion"] = 3;
  (*state)["Target"] = url;
  (*state)["APIVersion"] = kApiVersion;
  if (!WriteState(*file, *state, problem)) return Fail(problem);
  std::printf("API endpoint: %s\n", url.c_str());
  if (!state->contains("AccessToken")) std::printf("Not logged in. Use 'skyloft login' to log in.\n");
  return 0;
}

int Login(std::span<char* const> args) {
  std::string user = "demo@example.com";
  std::string org = "demo-org";
  std::string space = "dev";
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string_view option = args[i];
    std::string* value = option == "-u" ? &user : option == "-o" ? &org : option == "-s" ? &space : nullptr;
    if (value == nullptr || i + 1 >= args.size() || args[i + 1][0] == '\0') {
      return Fail("usage: skyloft login [-u USER] [-o ORG] [-s SPACE]");
    }
    *value = args[i + 1];
  }
  const std::optional<StateFile> file = Locate();
  if (!file) return Fail("skyloft: neither CF_HOME nor HOME is set: no place for the login state");
  std::string problem;
  std::optional<Json> state = ReadState(*file, problem);
  if (!state) return Fail(problem);
  const std::string target = state->value("Target", Json()).is_string() ? state->value("Target", "") : "";
  if (target.empty()) return Fail("No API endpoint set. Use 'skyloft api URL' to set one, then log in.");

  (*state)["ConfigVersion"] = 3;
  (*state)["AccessToken"] = DemoAccessToken(user);
  (*state)["RefreshToken"] = "demo-refresh";
  (*state)["OrganizationFields"] = {{"GUID", GuidFor("org", org)}, {"Name", org}};
  (*state)["SpaceFields"] = {{"GUID", GuidFor("space", space)}, {"Name", space}};
  if (!WriteState(*file, *state, problem)) return Fail(problem);
  std::printf("Logged in to %s as %s (a demo login: the stand-in asks no login service)\nOrg: %s\nSpace: %s\n",
              target.c_str(), user.c_str(), org.c_str(), space.c_str());
  return 0;
}

}  // namespace zt::host
