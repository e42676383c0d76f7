// The plug-in in a hostile world, one table per kind of fault: broken and treacherous files, a
// service that redirects elsewhere, stalls, lies in its status text, answers with something that is
// not JSON, nests without end, streams without end or writes escape sequences, and a machine short
// of file descriptors or disk. Whatever happens, a run ends on its own (never by a signal, never
// hanging), says what went wrong, leaves the user's files as they were and hands no token to
// another origin. The table runs against whichever plug-in ZT_PLUGIN names, so the sanitizer pass
// puts the same rows to its build.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <thread>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/loopback_address.h"
#include "e2e/harness/plugin_test.h"
#include "support/temp_folder.h"
#include "support/test_pki.h"

namespace zt::test {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr char kCfConfig[] = ".cf/config.json";
constexpr char kHostConfig[] = ".skyloft/config.json";
constexpr char kSettings[] = ".skyloft/plugins/Zanthe-Containers/config.json";

// What a file system entry is, to tell afterwards whether anything touched it.
struct Entry {
  std::string kind;     // "file", "link", "folder", "other"
  std::string content;  // bytes of a file, target of a link
  mode_t mode = 0;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << entry.kind << " of " << entry.content.size() << " bytes, mode 0" << std::oct << entry.mode << std::dec;
}

std::map<std::string, Entry> Snapshot(const std::string& root) {
  std::map<std::string, Entry> entries;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(root, error))) return entries;
  auto record = [&](const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    Entry entry;
    entry.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      entry.kind = "link";
      entry.content = fs::read_symlink(path, error).string();
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = "folder";
    } else if (!S_ISREG(st.st_mode)) {
      entry.kind = "other";  // a FIFO is never opened: that would wait for a writer
    } else {
      entry.kind = "file";
      std::ifstream in(path, std::ios::binary);
      entry.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    entries[path.string()] = entry;
  };
  record(root);
  if (fs::is_directory(fs::symlink_status(root, error))) {
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
      record(it->path());
    }
  }
  return entries;
}

class FaultInjection : public PluginTest {
 protected:
  // Every row's run: no colours, and a limit well above what any sound run needs, so that a hang
  // shows as a failed row instead of a stuck suite.
  ProcessResult Run(const Strings& args, PluginRunOptions options = {}) {
    options.env.emplace("SKYLOFT_COLOR", "false");
    if (options.timeout == PluginRunOptions{}.timeout) options.timeout = std::chrono::seconds(10);
    return RunPlugin(args, options);
  }

  // What every run of every row must show: it ended on its own, by an exit status. False (and
  // one failure naming the row) otherwise, so that a row fails with one line, not a cascade.
  static bool EndedOnItsOwn(const ProcessResult& r, const std::string& row) {
    if (r.signal != 0) {
      ADD_FAILURE() << row << ": ended by signal " << r.signal << "\n" << Describe(r);
      return false;
    }
    if (r.timedOut) {
      ADD_FAILURE() << row << ": still running when the test's limit passed\n" << Describe(r);
      return false;
    }
    return true;
  }
  static void ExpectEndedOnItsOwn(const ProcessResult& r, const std::string& row) { (void)EndedOnItsOwn(r, row); }

  // A failure the user is told about: status 1 and the FAILED banner on standard output.
  static void ExpectFailed(const ProcessResult& r, const std::string& row) {
    if (!EndedOnItsOwn(r, row)) return;
    if (r.status != 1 || r.out.find("FAILED") == std::string::npos) {
      ADD_FAILURE() << row << ": not a failure with status 1 and FAILED\n" << Describe(r);
    }
  }

  // A failure told in words, with or without the FAILED banner (an abort prints its text alone):
  // status 1, and the output names `subject` (the file concerned, say) when one is given.
  static void ExpectToldFailure(const ProcessResult& r, const std::string& row, const std::string& subject = "") {
    if (!EndedOnItsOwn(r, row)) return;
    if (r.status != 1 || (r.out.empty() && r.err.empty())) {
      ADD_FAILURE() << row << ": not a failure with status 1 and a message\n" << Describe(r);
    } else if (!subject.empty() && (r.out + r.err).find(subject) == std::string::npos) {
      ADD_FAILURE() << row << ": the message does not name " << subject << "\n" << Describe(r);
    }
  }

  // The host configuration with HTTPTimeout set, as the host tool writes it.
  void WriteHostConfig(int httpTimeout) {
    json config = {{"CLIInfoEndpoint", ""},
                   {"CLIDownloadPage", ""},
                   {"CLILatestVersion", ""},
                   {"MinCLIVersion", ""},
                   {"MinRecommendedCLIVersion", ""},
                   {"PluginRepos", json::array({{{"Name", "Skyloft"}, {"URL", "https://plugins.skyloft.example"}}})},
                   {"Locale", ""},
                   {"Trace", ""},
                   {"ColorEnabled", ""},
                   {"HTTPTimeout", httpTimeout},
                   {"CheckCLIVersionDisabled", false},
                   {"UsageStatsDisabled", false}};
    Home().Write(kHostConfig, config.dump(2), 0600);
  }

  void SeedGroups(int count) {
    json groups = json::array();
    for (int i = 0; i < count; ++i) {
      groups.push_back(
          {{"Id", "id-g" + std::to_string(i)}, {"Name", "g" + std::to_string(i)}, {"Routes", json::array()}});
    }
    Service().Seed({{"groups", groups}});
  }

  std::vector<ServiceRequest> ReachedTheForeignOrigin() {
    std::vector<ServiceRequest> foreign;
    for (auto& request : Service().Requests()) {
      if (request.listener == "foreign") foreign.push_back(std::move(request));
    }
    return foreign;
  }

  std::string DefaultCertDir() { return Home().Home() + "/.ztcli/certs"; }

  // Commands that could not have done their work end with status 1 or 2 (before dispatch) and say
  // why; commands that need no such file may also succeed. Help and the metadata request may answer.
  static void ExpectOutcomeOf(const ProcessResult& r, const std::string& row, bool mayWork, bool configurationError) {
    if (!EndedOnItsOwn(r, row) || (mayWork && r.status == 0)) return;
    if (r.status != 1 && r.status != 2) {
      ADD_FAILURE() << row << ": status " << r.status << ", not 1 or 2\n" << Describe(r);
    } else if (r.out.empty() && r.err.empty()) {
      ADD_FAILURE() << row << ": failed without a word\n" << Describe(r);
    } else if (configurationError && (r.out + r.err).find("Configuration error") == std::string::npos) {
      ADD_FAILURE() << row << ": no configuration error\n" << Describe(r);
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Broken configuration files: each kind of damage, in each file, under the commands that read it.

// One kind of damage, done to the file at `path` (absolute).
struct Damage {
  const char* name;
  std::function<void(const std::string& path)> make;
  bool unreadable;  // there is a file, but it cannot be read as one: a configuration error is due
};

void WriteRaw(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  fs::remove_all(path);
  std::ofstream(path, std::ios::binary) << content;
}

void MakeLink(const std::string& path, const std::string& target) {
  fs::create_directories(fs::path(path).parent_path());
  fs::remove_all(path);
  fs::create_symlink(target, path);
}

std::vector<Damage> DamagesWith(const std::string& mistyped) {
  return {
      {"truncated", [](const std::string& p) { WriteRaw(p, R"({"ConfigVersion": 3, "Target": "https://api.)"); }, true},
      {"empty", [](const std::string& p) { WriteRaw(p, ""); }, true},
      {"mistyped", [mistyped](const std::string& p) { WriteRaw(p, mistyped); }, true},
      {"not an object", [](const std::string& p) { WriteRaw(p, "[1, 2]"); }, true},
      {"dangling link", [](const std::string& p) { MakeLink(p, "nowhere/config.json"); }, false},
      {"looping link", [](const std::string& p) { MakeLink(p, fs::path(p).filename().string()); }, true},
      {"folder in its place",
       [](const std::string& p) {
         fs::remove_all(p);
         fs::create_directories(p);
       },
       true},
      // Opened the usual way, it would wait for a writer for ever.
      {"FIFO without a writer",
       [](const std::string& p) {
         fs::create_directories(fs::path(p).parent_path());
         fs::remove_all(p);
         mkfifo(p.c_str(), 0600);
       },
       true},
  };
}

TEST_F(FaultInjection, BrokenCloudFoundryConfigurationEndsWithAConfigurationErrorNeverASignal) {
  const std::string path = Home().Path(kCfConfig);
  for (const Damage& damage : DamagesWith(R"({"ConfigVersion": 3, "Target": 42, "SpaceFields": "dev"})")) {
    for (const std::string command : {"help", "SendMetadata", "groups", "init"}) {
      const std::string row = std::string(kCfConfig) + " " + damage.name + ", " + command;
      damage.make(path);
      const auto before = Snapshot(path);
      const auto certsBefore = Snapshot(Home().Path(".ztcli"));
      ProcessResult r = Run({command});
      if (command == "SendMetadata") {
        // The metadata request never reads this file.
        ExpectEndedOnItsOwn(r, row);
        EXPECT_EQ(r.status, 0) << row << "\n" << Describe(r);
        EXPECT_TRUE(r.out.starts_with(R"({"Name":"Zanthe-Containers")")) << row << "\n" << Describe(r);
      } else {
        ExpectOutcomeOf(r, row, command == "help", damage.unreadable && command != "help");
      }
      EXPECT_EQ(Snapshot(path), before) << row << ": the file was changed";
      EXPECT_EQ(Snapshot(Home().Path(".ztcli")), certsBefore) << row << ": the certificates were changed";
    }
  }
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(FaultInjection, BrokenHostConfigurationEndsWithAConfigurationErrorNeverASignal) {
  const std::string path = Home().Path(kHostConfig);
  for (const Damage& damage : DamagesWith(R"({"HTTPTimeout": "soon", "Locale": 7})")) {
    for (const std::string command : {"help", "SendMetadata", "groups"}) {
      const std::string row = std::string(kHostConfig) + " " + damage.name + ", " + command;
      damage.make(path);
      const auto before = Snapshot(path);
      ProcessResult r = Run({command});
      ExpectOutcomeOf(r, row, command != "groups", damage.unreadable && command == "groups");
      if (command == "SendMetadata" && r.status == 0) {
        EXPECT_TRUE(r.out.starts_with(R"({"Name":"Zanthe-Containers")")) << row << "\n" << Describe(r);
      }
      EXPECT_EQ(Snapshot(path), before) << row << ": the file was changed";
    }
  }
}

TEST_F(FaultInjection, BrokenPluginSettingsEndTheCommandNamingTheFileNeverASignal) {
  const std::string path = Home().Path(kSettings);
  // A missing settings file (a dangling link among them) is no damage: it is created on first use.
  std::vector<Damage> damages = DamagesWith(R"("reg_host")");
  std::erase_if(damages, [](const Damage& d) { return std::string(d.name) == "dangling link"; });
  damages.push_back({"nested 200000 deep", [](const std::string& p) { WriteRaw(p, std::string(200000, '[')); }, true});
  for (const Damage& damage : damages) {
    for (const std::string command : {"info", "init"}) {
      const std::string row = std::string(kSettings) + " " + damage.name + ", " + command;
      damage.make(path);
      const auto before = Snapshot(path);
      ProcessResult r = Run({command});
      ExpectToldFailure(r, row, path);
      EXPECT_EQ(Snapshot(path), before) << row << ": the file was changed";
    }
  }
}

TEST_F(FaultInjection, AHomeThatCannotBeWrittenEndsWithAMessageNeverASignal) {
  // HOME below a plain file: nothing can be created there, whoever runs the test (root included).
  const std::string blocker = Home().Root() + "/a-file";
  WriteRaw(blocker, "not a folder");
  for (const std::string command : {"help", "SendMetadata", "groups", "init"}) {
    ProcessResult r = Run({command}, {.env = {{"HOME", blocker + "/home"}}});
    ExpectOutcomeOf(r, "HOME not writable, " + command, command == "help" || command == "SendMetadata", false);
  }
}

// Help and the version need no configuration at all, and never make the home folder.
TEST_F(FaultInjection, HelpAndTheVersionNeedNoConfiguration) {
  const std::string blocker = Home().Root() + "/a-file";
  WriteRaw(blocker, "not a folder");
  const std::string missingHome = Home().Root() + "/no-such-home";
  const std::string hostConfig = Home().Path(kHostConfig);
  const struct {
    const char* row;
    std::map<std::string, std::optional<std::string>> env;
    std::function<void()> damage;
  } rows[] = {
      {"a broken host configuration", {}, [&] { WriteRaw(hostConfig, R"({"Locale": 7, "Trace": )"); }},
      {"a FIFO at the host configuration",
       {},
       [&] {
         fs::remove_all(hostConfig);
         mkfifo(hostConfig.c_str(), 0600);
       }},
      {"HOME that is a file", {{"HOME", blocker}}, [] {}},
      {"HOME that does not exist", {{"HOME", missingHome}}, [] {}},
      {"CF_HOME naming a missing folder", {{"CF_HOME", Home().Root() + "/missing"}}, [] {}},
      {"a relative CF_HOME", {{"CF_HOME", "relative"}}, [] {}},
      {"a 120 KB SKYLOFT_HOME", {{"SKYLOFT_HOME", "/" + std::string(120'000, 'a')}}, [] {}},
  };
  for (const auto& row : rows) {
    row.damage();
    for (const Strings& args : {Strings{"help"}, Strings{"--version"}, Strings{"groups", "--help"}}) {
      const std::string label = std::string(row.row) + ", " + args[0];
      ProcessResult r = Run(args, {.env = row.env});
      if (!EndedOnItsOwn(r, label)) continue;
      EXPECT_EQ(r.status, 0) << label << "\n" << Describe(r);
      EXPECT_FALSE(r.out.empty()) << label;
    }
    fs::remove_all(hostConfig);
  }
  EXPECT_FALSE(fs::exists(missingHome)) << "the home folder was made";
}

// ---------------------------------------------------------------------------------------------
// Redirects: followed within the origin only; tokens never reach another one.

TEST_F(FaultInjection, RedirectsToAnotherOriginAreFailuresAndCarryNoToken) {
  // init's certificate request (token, refresh token) over TLS.
  RemoveClientCertificates();
  Service().Override({{"method", "PUT"},
                      {"path", "/v3/tlskey/refresh"},
                      {"status", 307},
                      {"headers", {{"Location", Service().ForeignUrl() + "/v3/tlskey/refresh"}}},
                      {"times", 1}});
  ProcessResult r = Run({"init"});
  ExpectFailed(r, "init, 307 to another origin");
  for (const auto& request : ReachedTheForeignOrigin()) {
    ADD_FAILURE() << "init: " << request.method << " " << request.target << " reached the other origin with"
                  << (request.HasHeader("X-Auth-Token") ? " X-Auth-Token" : "")
                  << (request.HasHeader("X-Auth-Refreshtoken") ? " X-Auth-Refreshtoken" : "");
  }

  // Developer mode: every request carries the token headers.
  UseDeveloperMode();
  for (int status : {301, 302, 303, 307, 308}) {
    const std::string row = "groups, " + std::to_string(status) + " to another origin";
    Service().ClearRequests();
    Service().Override({{"method", "GET"},
                        {"path", "/v3/containers/groups"},
                        {"status", status},
                        {"headers", {{"Location", Service().ForeignUrl() + "/v3/containers/groups"}}},
                        {"times", 1}});
    r = Run({"groups"});
    ExpectFailed(r, row);
    EXPECT_TRUE(ReachedTheForeignOrigin().empty()) << row << ": the request went to the other origin";
  }

  // Within the origin a redirect is still followed.
  Service().ClearRequests();
  SeedGroups(1);
  Service().Override({{"method", "GET"},
                      {"path", "/v3/containers/groups"},
                      {"status", 307},
                      {"headers", {{"Location", Service().HttpUrl() + "/v3/containers/groups?moved=1"}}},
                      {"times", 1}});
  r = Run({"groups", "-q"});
  ExpectEndedOnItsOwn(r, "groups, 307 within the origin");
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "id-g0\n");
}

// ---------------------------------------------------------------------------------------------
// A service that accepts and then says nothing: HTTPTimeout of the host configuration bounds the
// exchange. (Without it the limit is 120 s without a byte, too long for a test to wait for.)

TEST_F(FaultInjection, AStalledServiceEndsTheCommandWithinHTTPTimeout) {
  WriteHostConfig(1);
  UseDeveloperMode(Service().HostileUrl());
  for (const std::string stall : {"request", "headers"}) {
    const std::string row = "groups, stalled after the " + stall;
    // The headers promise a body that never comes.
    Service().Override({{"method", "GET"},
                        {"path", "/v3/containers/groups"},
                        {"stall", stall},
                        {"body", R"([{"Id":"id-g0","Name":"g0"}])"},
                        {"times", 1}});
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = Run({"groups"}, {.timeout = std::chrono::seconds(8)});
    const auto took = std::chrono::steady_clock::now() - start;
    if (!EndedOnItsOwn(r, row)) continue;
    ExpectFailed(r, row);
    EXPECT_LT(took, std::chrono::seconds(5)) << row;
    EXPECT_NE((r.out + r.err).find(Service().Address()), std::string::npos) << row << ": the message names no host\n"
                                                                            << Describe(r);
  }
}

// ---------------------------------------------------------------------------------------------
// wait-status pauses between polls (250 ms, doubling up to 2 s) and asks once when the first
// answer is final.

TEST_F(FaultInjection, WaitStatusPausesBetweenPolls) {
  const std::string path = "/v3/containers/web-1/status";
  Service().Override({{"method", "GET"},
                      {"path", path},
                      {"status", 200},
                      {"forMs", 1500},
                      {"body", R"({"NameOrId":"web-1","Transient":true,"Status":"Building"})"}});
  Service().Override({{"method", "GET"},
                      {"path", path},
                      {"status", 200},
                      {"body", R"({"NameOrId":"web-1","Transient":false,"Status":"Running"})"}});
  ProcessResult r = Run({"wait-status", "web-1"});
  ExpectEndedOnItsOwn(r, "wait-status, transient for 1.5 s");
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\n");
  const std::size_t polls = Service().RequestsTo("GET", path).size();
  EXPECT_GE(polls, 2u);
  EXPECT_LE(polls, 5u) << "polls while the container was transient for 1.5 s";

  Service().ClearRequests();
  r = Run({"wait-status", "web-1"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(Service().RequestsTo("GET", path).size(), 1u) << "the first answer was final";
}

// ---------------------------------------------------------------------------------------------
// An answer belongs to the request sent before it arrived: a kept connection on which anything
// arrived while no request was outstanding is never used again.

TEST_F(FaultInjection, AnAnswerNobodyAskedForIsNeverTakenForTheNextRequests) {
  UseDeveloperMode(Service().HostileUrl());
  const std::string path = "/v3/containers/web-1/status";
  const auto answer = [](const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // wait-status pauses between its polls: the unasked answer has long arrived when it asks again.
  const struct {
    const char* row;
    std::string stray;
    json next;  // the service's real answer to the second poll
    bool ok;    // OK and status 0; otherwise a failure
  } rows[] = {
      {"wait-status, an unasked 408 on the idle connection",
       answer("408 Request Timeout", ""),
       {{"status", 200}, {"body", R"({"NameOrId":"web-1","Transient":false,"Status":"Running"})"}},
       true},
      {"wait-status, an unasked final status",
       answer("200 OK", R"({"NameOrId":"web-1","Transient":false})"),
       {{"status", 500}, {"body", R"({"message":"down"})"}},
       false},
  };
  for (const auto& row : rows) {
    Service().ClearOverrides();
    Service().Override({{"method", "GET"},
                        {"path", path},
                        {"status", 200},
                        {"body", R"({"NameOrId":"web-1","Transient":true,"Status":"Building"})"},
                        {"stray", row.stray},
                        {"times", 1}});
    json next = row.next;
    next.update({{"method", "GET"}, {"path", path}, {"times", 1}});
    Service().Override(next);
    ProcessResult r = Run({"wait-status", "web-1"});
    if (!row.ok) {
      ExpectFailed(r, row.row);
      EXPECT_EQ(r.out.find("OK"), std::string::npos) << row.row << "\n" << Describe(r);
    } else if (EndedOnItsOwn(r, row.row)) {
      EXPECT_EQ(r.status, 0) << row.row << "\n" << Describe(r);
      EXPECT_EQ(r.out, "OK\n") << row.row;
    }
  }

  // A batch: every removal refused with 409, each refusal followed by an unasked 204 on its
  // connection (unless the next request on it had arrived already). A stray that arrives between
  // the client's last look at the connection and its write of the next request is that request's
  // answer for all anybody can tell; that window is a few microseconds, the time between two
  // answers of a batch far longer: at most two of the 200 may fall in it on a busy machine (77
  // did when a kept connection was never looked at).
  Service().ClearOverrides();
  Strings args = {"group-remove"};
  for (int i = 0; i < 200; ++i) {
    const std::string name = "g" + std::to_string(i);
    args.push_back(name);
    Service().Override({{"method", "DELETE"},
                        {"path", "/v3/containers/groups/" + name},
                        {"status", 409},
                        {"body", R"({"message":"refused"})"},
                        {"stray", "HTTP/1.1 204 No Content\r\n\r\n"}});
  }
  ProcessResult r = Run(args, {.timeout = std::chrono::seconds(60)});
  const std::string row = "group-remove of 200 names, each 409 and an unasked 204";
  ExpectFailed(r, row);
  std::size_t refused = 0, removed = 0;
  for (const std::string& line : Lines(r.out)) {
    refused += line == R"({"message":"refused"})" ? 1 : 0;
    removed += line.find("was requested") != std::string::npos ? 1 : 0;
  }
  std::size_t raced = 0;
  for (const auto& request : Service().Requests()) raced += request.nextRequestBeforeStray ? 1 : 0;
  EXPECT_LE(removed, 2u) << row << ": removals the service never accepted\n" << Describe(r);
  EXPECT_EQ(refused + removed, 200u) << row;
  EXPECT_LT(raced, 200u) << row << ": no stray answer was written";
  RecordProperty("stray answers not written (the next request had arrived)", std::to_string(raced));
  RecordProperty("removals reported", std::to_string(removed));
}

// ---------------------------------------------------------------------------------------------
// Success is the numeric status code; the reason phrase is only text.

TEST_F(FaultInjection, SuccessIsTheStatusCodeNeverItsReasonPhrase) {
  UseDeveloperMode(Service().HostileUrl());
  SeedGroups(1);
  const struct {
    const char* row;
    Strings args;
    json answer;
  } cases[] = {
      {"groups, 503 \"... 2000 ms\"",
       {"groups"},
       {{"method", "GET"},
        {"path", "/v3/containers/groups"},
        {"status", 503},
        {"reason", "Service Unavailable, retry in 2000 ms"},
        {"body", R"({"message":"busy"})"}}},
      {"group-remove, 500 \"... 2001\"",
       {"group-remove", "g0"},
       {{"method", "DELETE"},
        {"path", "/v3/containers/groups/g0"},
        {"status", 500},
        {"reason", "Internal Server Error 2001"},
        {"body", R"({"message":"boom"})"}}},
      {"ip-release, 409 \"200 ...\"",
       {"ip-release", "192.0.2.10"},
       {{"method", "POST"},
        {"path", "/v3/containers/floating-ips/192.0.2.10/release"},
        {"status", 409},
        {"reason", "200 OK elsewhere"},
        {"body", R"({"message":"in use"})"}}},
      {"volumes, 502 \"204 ...\"",
       {"volumes"},
       {{"method", "GET"},
        {"path", "/v3/volumes/json"},
        {"status", 502},
        {"reason", "204 gateways tried"},
        {"body", "[]"}}},
  };
  for (const auto& c : cases) {
    json answer = c.answer;
    answer["times"] = 1;
    Service().Override(answer);
    ProcessResult r = Run(c.args);
    ExpectFailed(r, c.row);
    EXPECT_EQ(r.out.find("was requested"), std::string::npos) << c.row << ": reported as done\n" << Describe(r);
  }
}

// ---------------------------------------------------------------------------------------------
// A 2xx answer whose body is not JSON at all is a failure, never an empty listing or "OK".

TEST_F(FaultInjection, AnUnreadableSuccessAnswerIsAFailure) {
  const struct {
    Strings args;
    const char* path;
  } reads[] = {
      {{"groups"}, "/v3/containers/groups"},
      {{"ips"}, "/v3/containers/floating-ips"},
      {{"volumes"}, "/v3/volumes/json"},
      {{"volume-fs"}, "/v3/volumes/fs/json"},
      {{"group-instances", "web"}, "/v3/containers/json"},
      {{"wait-status", "web-1"}, "/v3/containers/web-1/status"},
  };
  for (const std::string body : {"<html><body>Down for maintenance</body></html>", R"([{"Id":"g1","Name":"we)"}) {
    for (const auto& read : reads) {
      const std::string row = read.args[0] + ", 200 with " + body.substr(0, 12) + "...";
      Service().Override({{"method", "GET"},
                          {"path", read.path},
                          {"status", 200},
                          {"body", body},
                          {"headers", {{"Content-Type", "text/html"}}},
                          {"times", 1}});
      ProcessResult r = Run(read.args);
      ExpectFailed(r, row);
      EXPECT_EQ(r.out.find("OK"), std::string::npos) << row << "\n" << Describe(r);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Answers without bounds: nesting beyond the parser's limit, a body beyond 64 MiB.

TEST_F(FaultInjection, DeeplyNestedAnswersAreRefused) {
  const std::pair<std::string, std::string> reads[] = {
      {"groups", "/v3/containers/groups"}, {"ips", "/v3/containers/floating-ips"}, {"volumes", "/v3/volumes/json"}};
  for (const auto& [command, path] : reads) {
    const std::string row = command + ", 200000 nested [";
    Service().Override(
        {{"method", "GET"}, {"path", path}, {"status", 200}, {"body", std::string(200000, '[')}, {"times", 1}});
    ExpectFailed(Run({command}), row);
  }
}

TEST_F(FaultInjection, AHugeAnswerIsRefusedWhileItArrivesInBoundedMemory) {
  UseDeveloperMode(Service().HostileUrl());
  // 512 MiB of a listing's records; the plug-in may take 64 MiB of it.
  Service().Override({{"method", "GET"},
                      {"path", "/v3/containers/groups"},
                      {"status", 200},
                      {"body", R"({"Id":"id-g","Name":"g","Routes":[]},)"},
                      {"size", 512LL << 20},
                      {"times", 1}});
  PluginRunOptions options{.timeout = std::chrono::seconds(20)};
  // A ceiling that keeps a plug-in without the bound from taking the machine's memory. Sanitizer
  // run-times reserve terabytes of address space, so there the row only checks the ending.
  if (!PluginIsSanitized()) options.limits = {{RLIMIT_AS, rlim_t{1} << 30}};
  ProcessResult r = Run({"groups"}, options);
  ExpectFailed(r, "groups, 512 MiB answer");
  if (!PluginIsSanitized()) {
    RecordProperty("peakRssKiB", std::to_string(r.peakRssKb));
    EXPECT_LT(r.peakRssKb, 256 * 1024) << "peak memory in KiB for a 512 MiB answer";
  }
}

// ---------------------------------------------------------------------------------------------
// A space GUID is a folder name below the certificate folder, never a way out of it.

TEST_F(FaultInjection, ASpaceGuidThatLeavesTheCertificateFolderIsRefusedBeforeAnyRequest) {
  for (const std::string& guid : Strings{"../../../escaped", "..", ".", "a/b", "a\\b", "x\x01y"}) {
    for (const std::string command : {"init", "groups"}) {
      const std::string row = command + " with space GUID " + json(guid).dump();
      Home().WriteCfConfig(Service().HttpsUrl(), identity_,
                           {{"SpaceFields", {{"GUID", guid}, {"Name", "dev"}, {"AllowSSH", true}}}});
      // The service takes the GUID as it comes, as a careless or hostile one would.
      Service().Seed({{"space", guid}});
      Service().ClearRequests();
      const auto outside = Snapshot(Home().Root());
      ProcessResult r = Run({command});
      ExpectFailed(r, row);
      EXPECT_TRUE(Service().Requests().empty()) << row << ": a request was sent";
      // Nothing new anywhere in the test's folder but below the certificate folder.
      for (const auto& [path, entry] : Snapshot(Home().Root())) {
        if (path.starts_with(DefaultCertDir() + "/") || path.starts_with(Home().Root() + "/docker/") ||
            path.starts_with(Home().Root() + "/emulator/") || path.starts_with(Home().Path(".skyloft"))) {
          continue;
        }
        auto was = outside.find(path);
        EXPECT_TRUE(was != outside.end() && was->second == entry) << row << ": " << path << " was written";
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Many names under a low open-file limit: every name still gets its own outcome, with its cause.

TEST_F(FaultInjection, EveryNameGetsItsOutcomeUnderALowOpenFileLimit) {
  // The sanitizers' own checks of a dynamic type probe memory through a pipe: in a process out of
  // descriptors they report sound objects (the thread library's state among them) as broken.
  if (PluginIsSanitized()) GTEST_SKIP() << "the sanitizer run-time needs descriptors of its own";
  constexpr int kNames = 120;
  SeedGroups(kNames);
  Strings args = {"group-remove"};
  for (int i = 0; i < kNames; ++i) args.push_back("g" + std::to_string(i));
  ProcessResult r = Run(args, {.timeout = std::chrono::seconds(30), .limits = {{RLIMIT_NOFILE, 48}}});
  if (!EndedOnItsOwn(r, "group-remove of 120 names, 48 descriptors")) return;
  // Each removal the service carried out is reported, and no other.
  std::size_t removed = 0;
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "g" + std::to_string(i);
    const bool sent = !Service().RequestsTo("DELETE", "/v3/containers/groups/" + name).empty();
    const bool told = r.out.find("Group removal for '" + name + "' was requested.") != std::string::npos;
    removed += sent;
    EXPECT_EQ(sent, told) << name << (sent ? ": removed but not reported" : ": reported, never sent");
  }
  // The batch fits its requests in flight to the descriptors it has: every removal is carried out.
  EXPECT_EQ(removed, static_cast<std::size_t>(kNames)) << Describe(r);
  // Any others failed, each for the real cause: too few descriptors, not a missing key pair.
  if (removed < static_cast<std::size_t>(kNames)) {
    ExpectFailed(r, "group-remove of 120 names, " + std::to_string(removed) + " removed");
    EXPECT_NE(r.out.find("Too many open files"), std::string::npos) << "the real cause is not named\n" << Describe(r);
    EXPECT_EQ(r.out.find("client key pair"), std::string::npos) << "blamed on the key pair\n" << Describe(r);
  } else {
    EXPECT_EQ(r.status, 0) << Describe(r);
  }
}

TEST_F(FaultInjection, AVeryLowOpenFileLimitEndsWithAMessageNeverASignal) {
  // The sanitizers' own checks of a dynamic type probe memory through a pipe: in a process out of
  // descriptors they report sound objects (the thread library's state among them) as broken.
  if (PluginIsSanitized()) GTEST_SKIP() << "the sanitizer run-time needs descriptors of its own";
  for (rlim_t limit : {rlim_t{8}, rlim_t{16}}) {
    for (const std::string command : {"help", "groups", "init"}) {
      const std::string row = command + " with " + std::to_string(limit) + " descriptors";
      ProcessResult r = Run({command}, {.limits = {{RLIMIT_NOFILE, limit}}});
      ExpectOutcomeOf(r, row, true, false);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Text from the service never writes control sequences to the terminal.

TEST_F(FaultInjection, ServiceTextNeverReachesTheTerminalWithControlCharacters) {
  const std::string hostile =
      "web\x1b]0;owned\x07\x1b[2J\xc2\x9b"
      "31m";
  Service().Seed({{"groups", json::array({{{"Id", "id-1"}, {"Name", hostile}, {"Routes", json::array()}}})}});
  ProcessResult listed = Run({"groups"});
  Service().Override({{"method", "GET"},
                      {"path", "/v3/containers/groups"},
                      {"status", 500},
                      {"body", "\x1b[2J\x1b]0;owned\x07 boom"},
                      {"times", 1}});
  ProcessResult failed = Run({"groups"});
  const std::pair<std::string, const ProcessResult&> runs[] = {{"groups listing a hostile name", listed},
                                                               {"groups failing with a hostile body", failed}};
  for (const auto& [row, r] : runs) {
    ExpectEndedOnItsOwn(r, row);
    for (const std::string& raw : {std::string("\x1b"), std::string("\x07"), std::string("\xc2\x9b")}) {
      EXPECT_EQ(r.out.find(raw), std::string::npos) << row << ": raw control character on stdout\n"
                                                    << json(r.out).dump();
      EXPECT_EQ(r.err.find(raw), std::string::npos) << row << ": raw control character on stderr\n"
                                                    << json(r.err).dump();
    }
  }
  EXPECT_NE(listed.out.find("web?]0;owned??[2J?31m"), std::string::npos) << json(listed.out).dump();
}

// ---------------------------------------------------------------------------------------------
// The local docker client: nothing from the service becomes one of its options, nothing from the
// user adds to what it builds, its output is bounded and filtered, a probe that never answers is
// given up, and a signal to the plug-in reaches it instead of leaving it behind.

TEST_F(FaultInjection, ARegistryHostThatIsNoHostNameEndsInitBeforeDockerRuns) {
  for (const std::string& regHost :
       Strings{"", "--username=bearer", "-H", "registry example", "registry/evil", "reg\nhost", "reg\x1b]0;owned\x07",
               "host:0", "host:http", "[::1", "a..b"}) {
    const std::string row = "init, reg_host " + json(regHost).dump();
    Service().Seed({{"regHost", regHost}});
    const std::size_t callsBefore = Docker().Calls().size();
    ProcessResult r = Run({"init"});
    ExpectFailed(r, row);
    EXPECT_NE(r.out.find("that the service sent is not a host name with an optional port"), std::string::npos)
        << row << "\n"
        << Describe(r);
    EXPECT_EQ(Docker().Calls().size(), callsBefore) << row << ": docker ran";
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << row << ": raw escape on stdout";
    if (!regHost.empty()) {
      EXPECT_EQ(Home().Read(kSettings).value_or("").find(json(regHost).dump()), std::string::npos) << row << ": stored";
    }
  }
  // A registry with a port is logged in to like any other, named after "--".
  Service().Seed({{"regHost", "registry.localhost:5000"}});
  ProcessResult r = Run({"init"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const auto calls = Docker().Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].args,
            (Strings{"login", "-u", "bearer", "--password-stdin", "--", "registry.localhost:5000"}));
}

TEST_F(FaultInjection, DockerLoginOutputIsShownFilteredAndBounded) {
  const std::string said = "\x1b]0;owned\x07\x1b[2J denied \xe2\x80\xae\n";
  const std::string flood(3 << 20, 'x');
  Docker().Answer("login", 1, said + flood);
  ProcessResult r = Run({"init"});
  ExpectFailed(r, "init, docker login refuses with 3 MiB and escapes");
  for (const std::string& raw : {std::string("\x1b"), std::string("\x07")}) {
    EXPECT_EQ(r.out.find(raw), std::string::npos) << "raw control character on stdout";
  }
  EXPECT_NE(r.out.find("****?]0;owned??[2J denied"), std::string::npos) << r.out.substr(0, 2000);
  const std::size_t dropped = said.size() + flood.size() - (std::size_t{1} << 20);
  EXPECT_NE(r.out.find("\n... " + std::to_string(dropped) + " more bytes of output were dropped.\n"), std::string::npos)
      << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_LT(r.out.size(), (std::size_t{1} << 20) + 8192);
}

TEST_F(FaultInjection, ADockerProbeThatNeverAnswersIsGivenUp) {
  // docker info that never returns: init gives it up after the probe's time, warns as for a daemon
  // that does not answer, and goes on without the login.
  Docker().Hang("info");
  ProcessResult r = Run({"init"}, {.env = {{"ZT_DOCKER_PROBE_TIMEOUT", "1"}}, .timeout = std::chrono::seconds(30)});
  if (!EndedOnItsOwn(r, "init, docker info never returns")) {
    if (auto left = Docker().HangingCall()) ::kill(left->pid, SIGKILL);
    return;
  }
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("Checking local Docker configuration...\nYour system was authenticated with the Zanthe "
                       "Containers API,\nhowever the local Docker daemon is not reachable"),
            std::string::npos)
      << Describe(r);
  // The warning is followed by what did not answer: docker info itself, not the daemon alone.
  EXPECT_NE(r.out.find("push or pull images.\ndocker info did not end within 1 s and was stopped.\n"),
            std::string::npos)
      << Describe(r);
  for (const auto& call : Docker().Calls()) EXPECT_NE(call.args[0], "login");
  const auto probe = Docker().HangingCall();
  ASSERT_TRUE(probe);
  EXPECT_NE(::kill(probe->pid, 0), 0) << "docker info left running";
}

// init's last docker run, and devinit's probe, stopped at their time limit: the message names the
// program and its arguments (in the user's language), not only that something did not end.
TEST_F(FaultInjection, ADockerStoppedAtItsTimeLimitIsNamedWithItsArguments) {
  Docker().Hang("--tlsverify");
  ProcessResult r = Run({"init"}, {.env = {{"ZT_DOCKER_PROBE_TIMEOUT", "1"}}, .timeout = std::chrono::seconds(30)});
  if (!EndedOnItsOwn(r, "init, its last docker run never returns")) {
    if (auto left = Docker().HangingCall()) ::kill(left->pid, SIGKILL);
    return;
  }
  EXPECT_EQ(r.status, 1) << Describe(r);
  const std::string dir = CertDir();
  EXPECT_TRUE(r.out.ends_with("FAILED\ndocker --tlsverify --tlscacert " + dir + "/ca.pem --tlscert " + dir +
                              "/cert.pem --tlskey " + dir + "/key.pem -H " + Service().Address() +
                              ":8443 did not end within 1 s and was stopped.\n\n"))
      << Describe(r);

  Docker().Hang("info");
  r = Run({"devinit", "--host", Service().Address() + ":8080"},
          {.env = {{"ZT_DOCKER_PROBE_TIMEOUT", "1"}, {"LANG", "de_DE.UTF-8"}}, .timeout = std::chrono::seconds(30)});
  if (!EndedOnItsOwn(r, "devinit, docker info never returns")) {
    if (auto left = Docker().HangingCall()) ::kill(left->pid, SIGKILL);
    return;
  }
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_TRUE(r.out.ends_with("\ndocker info wurde nicht innerhalb von 1 s beendet und wurde gestoppt.\n"))
      << Describe(r);
}

TEST_F(FaultInjection, ADockerProbeGivenUpEndsWithEverythingItStarted) {
  // A docker wrapper that starts a helper and waits: at the probe's limit both end.
  const std::string marker = std::to_string(7000 + ::getpid() % 1000);
  const std::string bin = Home().Root() + "/wrapper-bin";
  fs::create_directories(bin);
  WriteRaw(bin + "/docker", "#!/bin/sh\nsleep " + marker + "1 &\nsleep " + marker + "2\n");
  fs::permissions(bin + "/docker", fs::perms::owner_all);
  const auto running = [&] {  // the process IDs of the wrapper's helpers
    std::vector<pid_t> pids;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (command.starts_with("sleep") && command.find(marker) != std::string::npos) {
        pids.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
      }
    }
    return pids;
  };
  ProcessResult r = Run({"init"}, {.env = {{"ZT_DOCKER_PROBE_TIMEOUT", "1"}, {"PATH", bin + ":/usr/bin:/bin"}},
                                   .timeout = std::chrono::seconds(30)});
  ExpectEndedOnItsOwn(r, "init, a docker wrapper whose helper never ends");
  std::vector<pid_t> left = running();
  for (int i = 0; i < 50 && !left.empty(); ++i) {  // SIGKILL is delivered at once; reaping may lag
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = running();
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes the docker wrapper started were left running\n"
                            << Describe(r);
  for (pid_t pid : left) ::kill(pid, SIGKILL);
}

TEST_F(FaultInjection, ASignalToThePluginReachesDockerWhoseStatusEndsIt) {
  const struct {
    int signal;
    std::optional<int> trapped;  // docker's status when it handles the signal; none: the signal ends it
    int status;
  } cases[] = {
      {SIGTERM, std::nullopt, 128 + SIGTERM},
      {SIGINT, 7, 7},
      {SIGHUP, std::nullopt, 128 + SIGHUP},
  };
  for (const auto& c : cases) {
    const std::string row = std::string("ps, ") + ::strsignal(c.signal) + (c.trapped ? " handled by docker" : "");
    Docker().Hang("ps", c.trapped);
    std::atomic<bool> ended{false};
    std::optional<FakeDocker::Running> docker;
    // Waits for docker to be running under the plug-in, then signals the plug-in alone.
    std::thread sender([&] {
      while (!ended) {
        if (auto running = Docker().HangingCall()) {
          docker = running;
          ::kill(running->parentPid, c.signal);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    ProcessResult r = Run({"ps"});
    ended = true;
    sender.join();
    ASSERT_TRUE(docker) << row << ": docker never ran\n" << Describe(r);
    const bool left = ::kill(docker->pid, 0) == 0;
    if (left) ::kill(docker->pid, SIGKILL);
    EXPECT_FALSE(left) << row << ": docker left running";
    if (!EndedOnItsOwn(r, row)) continue;
    EXPECT_EQ(r.status, c.status) << row << "\n" << Describe(r);
  }
}

TEST_F(FaultInjection, CpiBuildsNothingFromAControlCharacterOrWithoutItsOwnFolder) {
  for (const Strings& args : {Strings{"cpi", "busybox\nRUN touch /tmp/owned", "b"}, Strings{"cpi", "busybox", "b\rc"},
                              Strings{"cpi", "busybox\x1b[2J", "b"}}) {
    const std::string row = "cpi " + json(args[1]).dump() + " " + json(args[2]).dump();
    ProcessResult r = Run(args);
    ExpectFailed(r, row);
    EXPECT_NE(r.out.find("holds a control character"), std::string::npos) << row << "\n" << Describe(r);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << row;
  }
  EXPECT_TRUE(Docker().Calls().empty()) << "docker built something";

  // A temporary folder that does not exist: no build folder, so no build (and no Dockerfile at
  // the root of the file system).
  const bool rootDockerfileBefore = fs::exists("/Dockerfile");
  ProcessResult r = Run({"cpi", "busybox", "b"}, {.env = {{"TMPDIR", Home().Root() + "/no-such-folder"}}});
  if (!rootDockerfileBefore && fs::exists("/Dockerfile")) {
    std::error_code ignored;
    fs::remove("/Dockerfile", ignored);
    ADD_FAILURE() << "cpi wrote /Dockerfile";
  }
  ExpectFailed(r, "cpi with TMPDIR missing");
  EXPECT_NE(r.out.find(Home().Root() + "/no-such-folder/docker"), std::string::npos) << Describe(r);
  EXPECT_TRUE(Docker().Calls().empty()) << "docker built something";
}

// ---------------------------------------------------------------------------------------------
// Files the plug-in writes: private where they hold secrets, never inherited, never half written.

TEST_F(FaultInjection, TheTraceFileIsPrivateAndNotInheritedByDocker) {
  const std::string trace = Home().Root() + "/trace.log";
  ProcessResult r = Run({"ps"}, {.env = {{"SKYLOFT_TRACE", trace}}});
  ExpectEndedOnItsOwn(r, "ps with a trace file");
  ASSERT_TRUE(Home().Exists(trace)) << Describe(r);
  EXPECT_EQ(Home().Mode(trace), 0600u);
  auto calls = Docker().Calls();
  ASSERT_FALSE(calls.empty());
  for (const auto& [fd, target] : calls[0].openFiles) EXPECT_NE(target, trace) << "docker inherited descriptor " << fd;
}

TEST_F(FaultInjection, AKeyReplacingAReadableFileIsNeverReadableByOthers) {
  // The run is cut short by the file size limit's signal while the key is being written, as a
  // crash or a power cut would cut it: whatever holds key material then must be private already.
  // The key is a real one (a set that cannot work is never stored), padded past the limit.
  json answer = Service().IssueClientCertificate(identity_.userName, identity_.spaceGuid);
  answer["reg_host"] = "registry.localhost";
  const std::string marker = answer["user_key"];
  answer["user_key"] = marker + std::string(64 * 1024, 'K') + "\n";
  Run({"help"});  // the host configuration exists before the limit applies
  for (const std::string& dir : {DefaultCertDir(), CertDir()}) Home().Write(dir + "/key.pem", "old key\n", 0644);
  Service().Override(
      {{"method", "PUT"}, {"path", "/v3/tlskey/refresh"}, {"status", 201}, {"times", 1}, {"body", answer.dump()}});
  ProcessResult r = Run({"init"}, {.limits = {{RLIMIT_FSIZE, 16 * 1024}}});
  bool written = false;
  for (const auto& [path, entry] : Snapshot(Home().Path(".ztcli"))) {
    if (entry.kind == "file" && entry.content.starts_with(marker)) {
      written = true;
      EXPECT_EQ(entry.mode & 077, 0u) << path << " holds key material with mode 0" << std::oct << entry.mode;
    }
  }
  EXPECT_TRUE(written) << "the run was cut short before the key was written\n" << Describe(r);
  EXPECT_TRUE(r.signal == 0 || r.signal == SIGXFSZ) << Describe(r);
}

TEST_F(FaultInjection, AFileKeptAsALinkWhoseFolderCannotTakeATemporaryFileIsLeftAsItWas) {
  // Docker's configuration, which a user may keep as a link on purpose, links to a name so long
  // that no temporary name can be made beside it (ENAMETOOLONG): the file may only be replaced
  // whole, so it is not replaced at all. (Secrets are never written through a link: init_test.)
  const std::string longName = std::string(250, 'd');
  const std::string folder = Home().Path(".docker");
  Home().Write(folder + "/" + longName, R"({"auths": {}})", 0600);
  MakeLink(folder + "/config.json", longName);
  const auto before = Snapshot(folder);
  ProcessResult r = Run({"devinit", "--host", Service().Address() + ":8080"});
  ExpectEndedOnItsOwn(r, "devinit, docker's configuration cannot be replaced whole");
  EXPECT_NE(r.out.find("cannot create a temporary file"), std::string::npos) << Describe(r);
  EXPECT_EQ(Snapshot(folder), before) << "docker's configuration was written in place";
}

TEST_F(FaultInjection, AFullDiskEndsWithAMessageAndLeavesTheFilesAsTheyWere) {
  // A file size limit with its signal ignored: every write that would grow a file fails (EFBIG),
  // as on a full disk. First a HOME with nothing in it yet, then init over stored certificates.
  const PluginRunOptions full{.limits = {{RLIMIT_FSIZE, 0}}, .ignoredSignals = {SIGXFSZ}};
  for (const std::string command : {"help", "SendMetadata", "groups"}) {
    ExpectOutcomeOf(Run({command}, full), "empty HOME, full disk, " + command, command != "groups", false);
  }
  Run({"help"});
  const auto before = Snapshot(Home().Path(".ztcli"));
  ProcessResult r = Run({"init"}, full);
  ExpectToldFailure(r, "init, full disk");
  EXPECT_EQ(Snapshot(Home().Path(".ztcli")), before) << "stored certificates changed";
}

TEST_F(FaultInjection, AValueThatIsNotUtf8IsRefusedBeforeItIsSent) {
  Service().Override({{"method", "PATCH"}, {"path", "/v3/containers/groups/web"}, {"status", 200}, {"body", "{}"}});
  ProcessResult r = Run({"service-bind", "web", "db\xff\xfe"});
  ExpectFailed(r, "service-bind with a name that is not UTF-8");
  EXPECT_TRUE(Service().RequestsTo("PATCH", "/v3/containers/groups/web").empty()) << "sent altered";
}

// ---------------------------------------------------------------------------------------------
// Certificate files: read only when they are small regular files, never waited on.

TEST_F(FaultInjection, CertificateFilesThatAreNotSmallRegularFilesAreRefusedAtOnce) {
  const struct {
    const char* name;
    const char* file;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      // Sparse: 600 MB that take no disk.
      {"600 MB ca.pem", "ca.pem",
       [](const std::string& p) {
         fs::remove(p);
         std::ofstream{p};
         fs::resize_file(p, 600'000'000);
       }},
      {"cert.pem linked to /dev/zero", "cert.pem", [](const std::string& p) { MakeLink(p, "/dev/zero"); }},
      {"key.pem a FIFO without a writer", "key.pem",
       [](const std::string& p) {
         fs::remove(p);
         mkfifo(p.c_str(), 0600);
       }},
  };
  for (const auto& c : cases) {
    InstallClientCertificates();
    const std::string path = CertDir() + "/" + c.file;
    c.make(path);
    PluginRunOptions options;
    // A ceiling that keeps a plug-in without the bound from taking the machine's memory.
    if (!PluginIsSanitized()) options.limits = {{RLIMIT_AS, rlim_t{1} << 30}};
    ProcessResult r = Run({"groups"}, options);
    ExpectToldFailure(r, c.name);
    EXPECT_EQ((r.out + r.err).find("bad_alloc"), std::string::npos) << c.name << "\n" << Describe(r);
    fs::remove(path);
  }
}

// ---------------------------------------------------------------------------------------------
// The home folder: never the working folder, never relative.

TEST_F(FaultInjection, ARelativeHomeIsAConfigurationError) {
  for (const std::string variable : {"HOME", "SKYLOFT_HOME", "CF_HOME"}) {
    for (const std::string command : {"groups", "init", "info"}) {
      const auto before = Snapshot(Home().Home());
      ProcessResult r = Run({command}, {.env = {{variable, "relative/home"}}});
      const std::string row = variable + "=relative/home, " + command;
      if (!EndedOnItsOwn(r, row)) continue;
      EXPECT_EQ(r.status, 2) << row << "\n" << Describe(r);
      EXPECT_EQ(r.err, "Configuration error: " + variable + " must be an absolute path, not \"relative/home\"\n")
          << row;
      EXPECT_EQ(Snapshot(Home().Home()), before) << row << ": something was written below the working folder";
    }
  }
}

// A request that got no answer says why, naming the address, and what to do where the user can.

// A TLS service of the test's own on port 8443 of another loopback address: a certificate for
// another name, one that has expired, or a demand for a client certificate of another authority.
class TlsServiceElsewhere {
 public:
  TlsServiceElsewhere(const std::string& address, const zt::test::TestCa::Issued& certificate, X509* clientCa) {
    X509_STORE* store = nullptr;
    if (clientCa != nullptr) {
      store = X509_STORE_new();
      X509_STORE_add_cert(store, clientCa);
    }
    server_ = std::make_unique<httplib::SSLServer>(certificate.cert.get(), certificate.key.get(), store);
    server_->Get(".*",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    if (!server_->bind_to_port(address, 8443)) throw std::runtime_error("cannot listen on " + address + ":8443");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TlsServiceElsewhere() {
    server_->stop();
    thread_.join();
  }

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
};

TEST_F(FaultInjection, AFailureWithoutAnswerNamesItsCauseTheAddressAndWhatToDo) {
  const std::string network = "FAILED\n\nError getting response, check your network connection.\n";
  TempFolder pki;
  zt::test::TestCa serviceCa("service ca"), clientCa("client ca"), strangerCa("stranger ca");
  zt::test::WritePem(pki.File("service-ca.pem"), serviceCa.Cert());
  const std::string at = Service().Address() + ":8443";

  // The emulator's certificate, checked against roots that do not hold its authority.
  fs::remove(CertDir() + "/ca.pem");
  ProcessResult r = Run({"namespace-get"}, {.env = {{"SSL_CERT_FILE", pki.File("service-ca.pem")}}});
  ExpectEndedOnItsOwn(r, "untrusted");
  EXPECT_EQ(r.out, network + "The certificate of " + at +
                       " is not trusted.\nRun 'skyloft zt init' to fetch the "
                       "service's certificates again, or set SSL_CERT_FILE.\n\n\n");
  EXPECT_EQ(r.status, 1);
  InstallClientCertificates();

  // The emulator promises a body and breaks the connection.
  Service().Override({{"method", "GET"},
                      {"path", "/v3/registry/namespaces"},
                      {"status", 200},
                      {"body", "{}"},
                      {"drop", true},
                      {"times", 1}});
  r = Run({"namespace-get"});
  ExpectEndedOnItsOwn(r, "broken off");
  EXPECT_EQ(r.out, network + "The connection to " + at + " was broken off before the answer was complete.\n\n\n");

  // A rejection without a word names its status.
  Service().Override(
      {{"method", "GET"}, {"path", "/v3/registry/namespaces"}, {"status", 500}, {"body", ""}, {"times", 1}});
  r = Run({"namespace-get"});
  ExpectEndedOnItsOwn(r, "500 without a body");
  EXPECT_EQ(r.out, "FAILED\n\nThe service answered 500 Internal Server Error without a message.\n\n\n");

  // The rest happens at an address where the emulator is not: nothing there, then a service of
  // the test's own with a faulty certificate or a demand the client certificate cannot meet.
  LoopbackAddress elsewhere(Service().Address() + "-elsewhere");
  const std::string other = elsewhere.Address() + ":8443";
  const std::string certDir = Home().CertDir(elsewhere.Address(), identity_.spaceGuid);
  fs::create_directories(certDir);
  const auto client = clientCa.Issue("dev", "");
  zt::test::WritePem(certDir + "/cert.pem", client.cert.get());
  zt::test::WritePem(certDir + "/key.pem", client.key.get());
  Home().WriteCfConfig("https://" + elsewhere.Address(), identity_);
  const std::string ipName = "IP:" + elsewhere.Address();
  const struct {
    const char* row;
    std::function<std::unique_ptr<TlsServiceElsewhere>()> serve;
    std::string shown;
  } rows[] = {
      {"nothing listens", [] { return nullptr; }, "The connection to " + other + " was refused."},
      {"a certificate for another name",
       [&] {
         return std::make_unique<TlsServiceElsewhere>(elsewhere.Address(),
                                                      serviceCa.Issue("x", "DNS:elsewhere.localhost"), nullptr);
       },
       "The certificate of " + other + " was issued for another name."},
      {"an expired certificate",
       [&] {
         return std::make_unique<TlsServiceElsewhere>(elsewhere.Address(), serviceCa.Issue("x", ipName, -3600),
                                                      nullptr);
       },
       "The certificate of " + other + " has expired."},
      {"our client certificate refused",
       [&] {
         return std::make_unique<TlsServiceElsewhere>(elsewhere.Address(), serviceCa.Issue("x", ipName),
                                                      strangerCa.Cert());
       },
       "The service at " + other +
           " refused your client certificate.\nRun 'skyloft zt init' to fetch your client "
           "certificates again."},
  };
  for (const auto& row : rows) {
    auto service = row.serve();
    r = Run({"namespace-get"}, {.env = {{"SSL_CERT_FILE", pki.File("service-ca.pem")}}});
    if (!EndedOnItsOwn(r, row.row)) continue;
    EXPECT_EQ(r.status, 1) << row.row;
    // A server that refuses our certificate may close before the request is sent: the send then
    // fails before the refusal can be read, and only the broken connection can be named.
    const std::string brokenOff =
        network + "The connection to " + other + " was broken off before the answer was complete.\n\n\n";
    if (std::string(row.row) == "our client certificate refused" && r.out == brokenOff) continue;
    EXPECT_EQ(r.out, network + row.shown + "\n\n\n") << row.row;
  }
}

// info reads its answers leniently; when not one of them can be read, there is nothing to show.
TEST_F(FaultInjection, InfoWhoseEveryAnswerIsUnreadableIsAFailure) {
  for (const Strings& args : {Strings{"info"}, Strings{"info", "--format", "json"}}) {
    const std::string row = args.size() == 1 ? "info, every answer HTML" : "info --format json, every answer HTML";
    Service().ClearOverrides();
    for (const char* path : {"/v3/containers/usage", "/v3/containers/version", "/v3/registry/namespaces",
                             "/v3/containers/floating-ips", "/v3/containers/messages"}) {
      Service().Override({{"method", "GET"},
                          {"path", path},
                          {"status", 200},
                          {"body", "<html><body>Down for maintenance</body></html>"},
                          {"headers", {{"Content-Type", "text/html"}}}});
    }
    ProcessResult r = Run(args);
    if (!EndedOnItsOwn(r, row)) continue;
    EXPECT_EQ(r.status, 1) << row << "\n" << Describe(r);
    if (args.size() == 1) {
      EXPECT_NE(r.out.find("FAILED"), std::string::npos) << row << "\n" << Describe(r);
      EXPECT_EQ(r.out.find("Containers limit"), std::string::npos) << row << ": a table of zeros\n" << Describe(r);
    } else {
      EXPECT_EQ(r.out, "") << row;
    }
  }
}

// A batch report gives each item's message a line of its own, a wordless rejection its status.
TEST_F(FaultInjection, ABatchReportPutsEveryItemOnALineOfItsOwn) {
  SeedGroups(3);
  Service().Override(
      {{"method", "DELETE"}, {"path", "/v3/containers/groups/g0"}, {"status", 500}, {"body", ""}, {"times", 1}});
  ProcessResult r = Run({"group-remove", "g0", "g1", "g2"});
  ExpectFailed(r, "group-remove, the first of three refused");
  EXPECT_EQ(r.out,
            "FAILED\n\nThe service answered 500 Internal Server Error without a message.\n"
            "Group removal for 'g1' was requested.\nGroup removal for 'g2' was requested.\n\n");
}

// ---------------------------------------------------------------------------------------------
// Reads and waits with a bound: an environment file without end, a prompt line without end, a
// trace file that is a named pipe nobody reads.

TEST_F(FaultInjection, EnvironmentFilesAreReadWithinTheirBounds) {
  Service().Override(
      {{"method", "POST"}, {"path", "/v3/containers/groups"}, {"status", 200}, {"body", R"({"Id":"g"})"}});
  std::string manyLines;
  while (manyLines.size() <= (1u << 20)) manyLines += "NAME_OF_A_VARIABLE=and its value\n";
  Home().Write("big.env", manyLines);
  const std::string nul(1, '\0');
  Home().Write("nul.env", "A=1\n# a comment may hold " + nul + "\nB=2" + nul + "C=3\n");
  const struct {
    const char* file;
    std::string message;
  } rows[] = {
      {"/dev/zero", "/dev/zero: line 1 is longer than 64 KiB"},
      {"big.env", "big.env: the file is larger than 1 MiB"},
      {"nul.env", "nul.env: line 3 holds a NUL byte"},
  };
  for (const auto& row : rows) {
    // Far below what reading /dev/zero to its end would take; sanitizer run-times reserve
    // terabytes of address space, so there only the ending is checked.
    PluginRunOptions options{};
    if (!PluginIsSanitized()) options.limits = {{RLIMIT_AS, rlim_t{512} << 20}};
    ProcessResult r = Run({"group-create", "--name", "web", "--env-file", row.file, "nginx"}, options);
    ExpectFailed(r, row.file);
    EXPECT_EQ(r.out, "FAILED\n" + row.message + "\n\n") << row.file;
    if (!PluginIsSanitized()) {
      EXPECT_LT(r.peakRssKb, 64 * 1024) << row.file << ": peak memory in KiB";
      RecordProperty(std::string("peakRssKiB ") + row.file, std::to_string(r.peakRssKb));
    }
  }
  EXPECT_TRUE(Service().RequestsTo("POST", "/v3/containers/groups").empty()) << "a group was created";
}

TEST_F(FaultInjection, AnEndlessLineAtAPromptIsNoAnswer) {
  // 32 MiB without a line end, then "yes": read whole and searched again for every piece, it took
  // memory and quadratic time; it is no answer anybody typed.
  // The line comes from a file: held by this test process, it would count in the plug-in's peak
  // memory, which a forked child inherits until it starts the plug-in.
  const std::string endless = Home().Root() + "/endless-line";
  {
    std::ofstream file(endless, std::ios::binary);
    const std::string blanks(1u << 20, ' ');
    for (int i = 0; i < 32; ++i) file << blanks;
    file << "yes\n";
  }
  ProcessResult r = Run({"unprovision"}, {.wrapper = {"/bin/sh", "-c", "exec \"$@\" <\"$0\"", endless}});
  ExpectFailed(r, "unprovision answered by an endless line");
  EXPECT_NE(r.out.find("Canceling unprovision operation"), std::string::npos) << Describe(r);
  EXPECT_TRUE(Service().Requests().empty()) << "an endless line confirmed";
  if (!PluginIsSanitized()) {
    EXPECT_LT(r.peakRssKb, 16 * 1024) << "peak memory in KiB";
  }
}

TEST_F(FaultInjection, ATraceFileThatIsANamedPipeNobodyReadsNeverHoldsTheCommand) {
  SeedGroups(3000);  // a trace larger than a pipe holds
  const std::string fifo = Home().Root() + "/trace.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProcessResult r = Run({"groups", "-q"}, {.env = {{"SKYLOFT_TRACE", fifo}}});
  if (!EndedOnItsOwn(r, "groups with a trace pipe nobody reads")) return;
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(Lines(r.out).size(), 3000u);
  // Said once, and the command goes on without trace (none of it on standard error).
  EXPECT_EQ(r.err, "An error occurred when creating log file '" + fifo + "':\nopen " + fifo +
                       ": no process is reading from this named pipe\n\n");
}

TEST_F(FaultInjection, ClosedStandardDescriptorsNeverBecomeATraceFile) {
  SeedGroups(1);
  const std::string trace = Home().Root() + "/trace.log";
  ProcessResult r = Run({"groups", "-q"}, {.env = {{"SKYLOFT_TRACE", trace}},
                                           .wrapper = {"/bin/sh", "-c", "exec \"$@\" >&- 2>&-", "sh"}});
  if (!EndedOnItsOwn(r, "groups -q with standard output and error closed")) return;
  EXPECT_EQ(r.status, 0) << Describe(r);
  ASSERT_TRUE(fs::exists(trace)) << "no trace file";
  std::ifstream in(trace);
  const std::string traced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(traced.find("id-g0"), std::string::npos) << "the listing went into the trace file:\n" << traced;
}

TEST_F(FaultInjection, ATraceFilePlantedInAFolderOthersCanWriteIsRefused) {
  SeedGroups(1);
  // A folder like the system's temporary one, and a file of the victim's that a link there names.
  const std::string shared = Home().Root() + "/shared-tmp";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const std::string victim = Home().Root() + "/victim-file";
  WriteRaw(victim, "# the victim's own file\n");
  MakeLink(shared + "/trace.log", victim);
  struct Row {
    const char* row;
    std::string path;
  };
  std::vector<Row> rows = {{"a link in a sticky world-writable folder", shared + "/trace.log"}};
  if (::geteuid() == 0) {  // a file of another user can only be made by root
    WriteRaw(shared + "/theirs.log", "");
    EXPECT_EQ(::chown((shared + "/theirs.log").c_str(), 65534, 65534), 0);
    rows.push_back({"another user's file in a sticky world-writable folder", shared + "/theirs.log"});
  }
  for (const Row& row : rows) {
    ProcessResult r = Run({"groups", "-q"}, {.env = {{"SKYLOFT_TRACE", row.path}}});
    if (!EndedOnItsOwn(r, row.row)) continue;
    EXPECT_EQ(r.status, 0) << row.row << "\n" << Describe(r);
    EXPECT_EQ(r.out, "id-g0\n") << row.row;
    EXPECT_TRUE(r.err.starts_with("An error occurred when creating log file '" + row.path + "':\n")) << row.row << "\n"
                                                                                                     << Describe(r);
  }
  std::ifstream in(victim);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "# the victim's own file\n");
  std::ifstream theirs(shared + "/theirs.log");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(theirs)), std::istreambuf_iterator<char>()), "");
}

// ---------------------------------------------------------------------------------------------
// Output that cannot be written is a failure; a reader that went away is not.

TEST_F(FaultInjection, OutputThatCannotBeWrittenEndsWithStatusOne) {
  SeedGroups(2);
  const std::vector<std::string> full = {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"};
  for (const Strings& args : {Strings{"groups"}, Strings{"info"}, Strings{"help"}, Strings{"SendMetadata"}}) {
    ProcessResult r = Run(args, {.wrapper = full});
    if (!EndedOnItsOwn(r, args[0] + " > /dev/full")) continue;
    EXPECT_EQ(r.status, 1) << args[0] << "\n" << Describe(r);
    EXPECT_EQ(r.err, "write error: No space left on device\n") << args[0];
  }
  // A reader that stops reading ends the plug-in quietly, by the signal or, where it is ignored,
  // by the failed write: no message either way.
  const std::vector<std::string> closedPipe = {"/bin/bash", "-c", "trap '' PIPE; \"$@\" | true", "bash"};
  ProcessResult r = Run({"SendMetadata"}, {.wrapper = closedPipe});
  ExpectEndedOnItsOwn(r, "SendMetadata | true");
  EXPECT_EQ(r.err, "");
}

// ---------------------------------------------------------------------------------------------
// Invisible format characters and control sequences from the service, by every path to the terminal.

TEST_F(FaultInjection, ServiceTextReachesTheTerminalWithoutControlOrFormatCharacters) {
  const std::string hostile =
      "boom\x1b]0;owned\x07\xe2\x80\xae"
      "exe.txt\xef\xbb\xbf";
  UseDeveloperMode(Service().HostileUrl());
  const struct {
    const char* row;
    json answer;
    PluginRunOptions options;
  } rows[] = {
      {"401 body", {{"status", 401}, {"body", hostile}}, {}},
      {"status text in the trace",
       {{"status", 200}, {"reason", "OK " + hostile}, {"body", "[]"}},
       {.env = {{"SKYLOFT_TRACE", "true"}}}},
      {"header value in the trace",
       {{"status", 200}, {"headers", {{"X-Note", hostile}}}, {"body", "[]"}},
       {.env = {{"SKYLOFT_TRACE", "true"}}}},
  };
  for (const auto& row : rows) {
    json answer = row.answer;
    answer.update({{"method", "GET"}, {"path", "/v3/containers/groups"}, {"times", 1}});
    Service().Override(answer);
    ProcessResult r = Run({"groups"}, row.options);
    ExpectEndedOnItsOwn(r, row.row);
    for (const std::string raw : {"\x1b", "\x07", "\xe2\x80\xae", "\xef\xbb\xbf"}) {
      EXPECT_EQ((r.out + r.err).find(raw), std::string::npos) << row.row << ": " << json(raw).dump() << "\n"
                                                              << json(r.out).dump();
    }
    EXPECT_NE(r.out.find("boom?]0;owned??exe.txt?"), std::string::npos) << row.row << "\n" << json(r.out).dump();
  }
}

// Words the user typed are echoed tamed too: a command word, a help topic, an option's name.
TEST_F(FaultInjection, EchoedWordsReachTheTerminalWithoutControlOrFormatCharacters) {
  const std::string hostile =
      "x\x1b]0;owned\x07\xe2\x80\xae"
      "y\xff";
  const struct {
    const char* row;
    Strings args;
  } rows[] = {
      {"an unknown command word", {hostile}},
      {"help of an unknown word", {"help", hostile}},
      {"an unknown option's name", {"groups", "--" + hostile}},
  };
  for (const auto& row : rows) {
    ProcessResult r = Run(row.args);
    if (!EndedOnItsOwn(r, row.row)) continue;
    for (const std::string raw : {"\x1b", "\x07", "\xe2\x80\xae", "\xff"}) {
      EXPECT_EQ((r.out + r.err).find(raw), std::string::npos) << row.row << ": " << json(r.out + r.err).dump();
    }
    EXPECT_NE((r.out + r.err).find("x?]0;owned??y?"), std::string::npos) << row.row << "\n" << Describe(r);
  }
  // A space GUID holding a right-to-left override would show reversed in the lines a user copies.
  RemoveClientCertificates();
  Home().WriteCfConfig(Service().HttpsUrl(), identity_,
                       {{"SpaceFields",
                         {{"GUID",
                           "5bace0d1\xe2\x80\xae"
                           "cba"},
                          {"Name", "dev"}}}});
  ProcessResult r = Run({"init"});
  ExpectFailed(r, "init, a space GUID with U+202E");
  EXPECT_NE(r.out.find("The GUID of the targeted space cannot name a folder"), std::string::npos) << Describe(r);
  EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos) << json(r.out).dump();
  EXPECT_TRUE(Service().Requests().empty());
}

// Consumers that split lines by Unicode's rules end a line at U+2028 and U+2029 too.
TEST_F(FaultInjection, JsonOutputKeepsEachRecordOnOneLineForEveryLineSplitter) {
  UseDeveloperMode(Service().HostileUrl());
  Service().Override({{"method", "GET"},
                      {"path", "/v3/containers/groups"},
                      {"status", 200},
                      {"body",
                       "[{\"Name\":\"a\xe2\x80\xa8"
                       "b\xe2\x80\xa9"
                       "c\"},{\"Name\":\"d\"}]"},
                      {"times", 1}});
  ProcessResult r = Run({"groups", "--format", "json"});
  if (!EndedOnItsOwn(r, "groups --format json, names with U+2028 and U+2029")) return;
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "{\"Name\":\"a\\u2028b\\u2029c\"}\n{\"Name\":\"d\"}\n");
}

}  // namespace
}  // namespace zt::test
