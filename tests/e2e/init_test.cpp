// init against the emulator and the fake docker: certificates, wrapper, registry login, settings,
// instructions and the final docker run, and every way the certificate request can fail.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

// Runs the real init with an emulated service and a fake docker that records its calls. Most tests
// first fix the certificate answer, run init, then compare the output, the files below the home
// and the requests or calls that were recorded.
class InitTest : public PluginTest {
 protected:
  // The base set-up comes first, because the steps here change what it has prepared. The seeded
  // namespace is what makes a plain init succeed; one test empties it again.
  void SetUp() override {
    PluginTest::SetUp();
    RemoveClientCertificates();  // init has to bring its own
    Service().Seed({{"namespace", "acme_images"}});
  }

  ProcessResult Run(const std::vector<std::string>& args, PluginRunOptions options = {}) {
    // emplace does not overwrite, so a test that sets the colour itself keeps its value.
    options.env.emplace("SKYLOFT_COLOR", "false");
    return RunPlugin(args, options);
  }

  // A fixed certificate answer, so that the stored files can be compared with it.
  json AnswerCertificatesWith(json answer, int status = 201) {
    // Good for a single request, so a test that runs init again has to call this again or gets the
    // emulator's own answer. The answer is handed back for comparison with the stored files.
    Service().Override(
        {{"method", "PUT"}, {"path", "/v3/tlskey/refresh"}, {"status", status}, {"body", answer.dump()}, {"times", 1}});
    return answer;
  }

  json IssuedAnswer() {
    // A genuine pair for this user and space, because init refuses a set whose key and certificate
    // do not match and later commands log in with it. The registry host is added to complete the
    // answer: without it init refuses the set.
    json answer = Service().IssueClientCertificate(identity_.userName, identity_.spaceGuid);
    answer["reg_host"] = "registry.127.0.0.1.localhost";
    return answer;
  }

  // Ends in a slash, unlike CertDir(), so file names are appended to this one directly and to the
  // other with "/". The output of init shows the two folders in the same two forms.
  std::string DefaultCertDir() { return Home().Home() + "/.ztcli/certs/"; }

  // The plug-in's own settings file, wherever the host keeps plug-in folders.
  json PluginSettings() {
    // Looks for plugins/NAME/config.json with any NAME: the parent of the file is the plug-in's
    // folder and the parent of that must be "plugins". The host's own .skyloft/config.json fails
    // this test. When nothing is found, the null value returned makes the comparison fail.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home().Path(".skyloft"))) {
      if (entry.path().filename() == "config.json" &&
          entry.path().parent_path().parent_path().filename() == "plugins") {
        return json::parse(*Home().Read(entry.path().string()));
      }
    }
    return json();
  }

  // The instructions init prints after its steps, with one set of variables for bash and zsh and
  // one for fish. The folder stands in single quotes, so the lines can be pasted even when its
  // path holds a blank.
  std::string ExpectedTail(const std::string& certDir) {
    const std::string host = Service().Address();
    return "\nYou can choose from two ways to use the Docker CLI with Zanthe Containers:\n\n"
           "\nOption 1: This option allows you to use 'skyloft zt' for managing containers on Zanthe Containers while "
           "still using the Docker CLI directly to manage your local Docker host.\n\tUse this Cloud Foundry Zanthe "
           "Containers plug-in without affecting the local Docker environment:\n\n"
           "\n\tExample Usage:\n\tskyloft zt ps\n\tskyloft zt images\n"
           "\nOption 2: Use the Docker CLI directly. In this shell, override the local Docker environment to connect "
           "to Zanthe Containers by setting these variables. Copy and paste the following commands:\n\tNote: Only "
           "Docker commands followed by (Docker) are supported with this option.\n"
           "\nIf you are using bash or zsh, copy and paste the following commands:\n\n \texport DOCKER_HOST=tcp://" +
           host + ":8443\n \texport DOCKER_CERT_PATH='" + certDir + "'\n \texport DOCKER_TLS_VERIFY=1\n" +
           "\nIf you are using fish, copy and paste the following commands:\n\n \tset -gx DOCKER_HOST tcp://" + host +
           ":8443\n \tset -gx DOCKER_CERT_PATH '" + certDir + "'\n \tset -gx DOCKER_TLS_VERIFY 1\n" +
           "\n\tExample Usage:\n\tdocker ps\n\tdocker images\n\n";
  }
};

TEST_F(InitTest, StoresCertificatesWrapperAndSettingsLogsInAndPrintsEveryStepInOrder) {
  const json answer = AnswerCertificatesWith(IssuedAnswer());
  const std::string reg = answer["reg_host"];
  ProcessResult r = Run({"init"});
  ASSERT_EQ(r.status, 0) << Describe(r);

  const std::string certDir = CertDir();
  // The whole output is compared, which fixes the order of the steps: the common folder is stored
  // before the one for the space, and docker is looked at after both.
  EXPECT_EQ(r.out,
            "Deleting old configuration file...\n"
            "Generating client certificates for Zanthe Containers...\n"
            "Client certificates are being stored in " +
                DefaultCertDir() +
                "...\n\n"
                "Client certificates are being stored in " +
                certDir +
                "...\n\n"
                "OK\nClient certificates were retrieved.\n\n"
                "Checking local Docker configuration...\n"
                "OK\n\nAuthenticating with registry at host name " +
                reg +
                "\n"
                "OK\nYour container was authenticated with the Zanthe Containers registry.\n"
                "Your private Skyloft repository is URL: " +
                reg + "/acme_images\n" + ExpectedTail(certDir));
  EXPECT_EQ(r.err, "");

  // Both folders hold the service's texts exactly; only the key is private.
  for (const std::string& dir : {DefaultCertDir(), certDir + "/"}) {
    // Read gives an optional, so a missing file fails the comparison without throwing and the
    // other files are still checked.
    EXPECT_EQ(Home().Read(dir + "ca.pem"), answer["ca_cert"].get<std::string>()) << dir;
    EXPECT_EQ(Home().Read(dir + "server.pem"), answer["server_cert"].get<std::string>()) << dir;
    EXPECT_EQ(Home().Read(dir + "cert.pem"), answer["user_cert"].get<std::string>()) << dir;
    EXPECT_EQ(Home().Read(dir + "key.pem"), answer["user_key"].get<std::string>()) << dir;
    EXPECT_EQ(Home().Mode(dir + "key.pem"), 0600u) << dir;
  }

  const std::string wrapper = ".ztcli/zanthe-containers";
  // exec lets docker take the place of the shell, so its exit status and signals reach the caller,
  // and "$@" passes each argument on unsplit.
  EXPECT_EQ(Home().Read(wrapper), "#!/bin/sh\nexec docker --tlsverify --tlscacert='" + certDir +
                                      "/ca.pem' --tlscert='" + certDir + "/cert.pem' --tlskey='" + certDir +
                                      "/key.pem' -H=" + Service().Address() + ":8443 \"$@\"\n");
  EXPECT_EQ(Home().Mode(wrapper), 0755u);

  // Compared as a whole object: an extra key in the settings file fails the test just as a missing
  // one does.
  EXPECT_EQ(PluginSettings(), json({{"api_key", ""},
                                    {"cf_path", "cf"},
                                    {"docker_path", "docker"},
                                    {"os_tenant", ""},
                                    {"os_user", ""},
                                    {"prog_name", "zt"},
                                    {"reg_host", reg}}));

  // The certificate request carries the token headers and the refresh token, no certificate.
  auto refresh = Service().RequestsTo("PUT", "/v3/tlskey/refresh");
  ASSERT_EQ(refresh.size(), 1u);
  ExpectTokenHeaders(refresh[0]);
  EXPECT_EQ(refresh[0].Header("X-Auth-RefreshToken"), identity_.refreshToken);
  // The request has no data to send, and its body is the JSON value null.
  EXPECT_EQ(refresh[0].body, "null");
  auto lookup = Service().RequestsTo("GET", "/v3/registry/namespaces");
  ASSERT_EQ(lookup.size(), 1u);
  // The lookup follows the storing of the certificates and already has to present them, in
  // contrast to the refresh request.
  EXPECT_TRUE(lookup[0].clientCertificateVerified);

  // The password reaches docker on its standard input only.
  auto calls = Docker().Calls();
  // The order matters: a probe whether the daemon answers, the login, then the final run with the
  // new certificates.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"info"});
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"login", "-u", "bearer", "--password-stdin", "--", reg}));
  // The password has two parts, the token without "bearer " and the organisation's GUID, joined by
  // a bar.
  EXPECT_EQ(calls[1].stdinData, identity_.AccessToken() + "|" + identity_.orgGuid);
  EXPECT_EQ(calls[2].args, (std::vector<std::string>{"--tlsverify", "--tlscacert", certDir + "/ca.pem", "--tlscert",
                                                     certDir + "/cert.pem", "--tlskey", certDir + "/key.pem", "-H",
                                                     Service().Address() + ":8443"}));
  // The arguments were compared in full above, so the environment is the other way the token could
  // have reached docker.
  for (const auto& call : calls) {
    for (const auto& [name, value] : call.env)
      EXPECT_EQ(value.find(identity_.AccessToken()), std::string::npos) << name;
  }

  // Later commands authenticate with what init stored, trusting the stored CA alone.
  ProcessResult later = Run({"groups", "-q"}, {.env = {{"SSL_CERT_FILE", std::nullopt}}});
  EXPECT_EQ(later.status, 0) << Describe(later);
}

TEST_F(InitTest, CertificateRequestFailuresEndWithTheirMessage) {
  // Expected by two parts of this test: the override with the matching code, and the emulator's
  // own refusal at the end.
  const std::string namespaceSet =
      "FAILED\nThe namespace must be set. Run \"skyloft zt namespace-set NAMESPACE\" to set the namespace.\n\n\n";
  // A complete certificate set is no answer to take when a NUL byte follows it or when it nests
  // deeper than any real answer.
  const std::string completeSet = R"({"ca_cert":"c","server_cert":"s","user_cert":"u","user_key":"k","reg_host":"r")";
  // The NUL is added as a counted string, because a literal holding it would end there when
  // converted. completeSet lacks its closing brace so that each variant can end in its own way.
  const std::string withNul = completeSet + "}" + std::string(1, '\0') + "junk";
  // The five wanted fields are whole and the 600 nested arrays sit in a key of no interest, so the
  // depth is the sole reason to refuse the answer.
  const std::string tooDeep = completeSet + R"(,"extra":)" + std::string(600, '[') + std::string(600, ']') + "}";
  const struct {
    const char* name;
    json override;
    std::string tail;  // what follows "Generating client certificates ...\n"
  } cases[] = {
      {"no answer",
       {{"status", 201}, {"body", "{}"}, {"drop", true}},
       "FAILED\n\nError getting response, check your network connection.\nThe connection to " + Service().Address() +
           ":8443 was broken off before the answer was complete.\n\n\n"},
      {"no namespace", {{"status", 401}, {"body", R"({"code":"AUTH_WITH_NO_NAMESPACE"})"}}, namespaceSet},
      {"other 401",
       {{"status", 401}, {"body", "token expired"}},
       "token expired\nFAILED\nYour login state might have expired. Use 'skyloft login' to login again.\n\n\n"},
      {"500",
       {{"status", 500}, {"body", "boom"}},
       "FAILED\nThe attempt to retrieve client certificates failed.\nUse \"skyloft login\" to log in again, or try "
       "again later.\n\nboom\n\n\n"},
      {"not json", {{"status", 201}, {"body", "<html>"}}, ""},
      {"empty key",
       {{"status", 201}, {"body", R"({"ca_cert":"c","server_cert":"s","user_cert":"u","user_key":"","reg_host":"r"})"}},
       "FAILED\nThe attempt to get certificates failed. Try again later.\n\n"},
      {"registry missing",
       {{"status", 201}, {"body", R"({"ca_cert":"c","server_cert":"s","user_cert":"u","user_key":"k"})"}},
       "FAILED\nThe attempt to get certificates failed. Try again later.\n\n"},
      {"holds a NUL byte",
       {{"status", 201}, {"body", withNul}},
       "FAILED\nThe attempt to get certificates failed. Try again later.\n\n"},
      {"nested too deep",
       {{"status", 201}, {"body", tooDeep}},
       "FAILED\nThe attempt to get certificates failed. Try again later.\n\n"},
      {"field not a text",
       {{"status", 201}, {"body", R"({"ca_cert":1,"server_cert":"s","user_cert":"u","user_key":"k","reg_host":"r"})"}},
       "FAILED\nThe attempt to get certificates failed. Try again later.\n\n"},
  };
  for (const auto& c : cases) {
    // Works on a copy, since the row is const. The row supplies status, body and possibly a
    // dropped connection; method, path and the limit to one answer are the same for all rows.
    json wanted = c.override;
    wanted.update({{"method", "PUT"}, {"path", "/v3/tlskey/refresh"}, {"times", 1}});
    Service().Override(wanted);
    ProcessResult r = Run({"init"});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << Describe(r);
    const std::string head =
        "Deleting old configuration file...\nGenerating client certificates for Zanthe Containers...\n";
    // An empty tail means that the text after "FAILED" is left open. It is used for the answer
    // that is not JSON.
    if (c.tail.empty()) {
      EXPECT_TRUE(r.out.starts_with(head + "FAILED\n")) << c.name << "\n" << Describe(r);
    } else {
      EXPECT_EQ(r.out, head + c.tail) << c.name;
    }
    // After a refused answer nothing may be left that looks like a set in use: no key, no wrapper,
    // and docker has not been called even for its probe.
    EXPECT_FALSE(Home().Exists(DefaultCertDir() + "key.pem")) << c.name;
    EXPECT_FALSE(Home().Exists(".ztcli/zanthe-containers")) << c.name;
    EXPECT_TRUE(Docker().Calls().empty()) << c.name;
  }
  // Without an override the emulator refuses an organisation without a namespace the same way.
  Service().Seed({{"namespace", ""}});
  // The overrides of the loop were used up one by one, so this refusal is the emulator's own.
  ProcessResult r = Run({"init"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with(namespaceSet)) << Describe(r);
}

TEST_F(InitTest, DockerProblemsWarnSkipTheLoginOrEndTheRun) {
  // Three runs with docker failing at a later point each time. The probe failing is a warning with
  // status 0; the final run and the login failing end the command with status 1.
  AnswerCertificatesWith(IssuedAnswer());
  Docker().Answer("info", 1);
  ProcessResult r = Run({"init"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("Checking local Docker configuration...\nYour system was authenticated with the Zanthe "
                       "Containers API,\nhowever the local Docker daemon is not reachable to authenticate it\nwith the "
                       "Zanthe Containers registry. You can still run Zanthe Containers\non the cloud but will not be "
                       "able to push or pull images.\n\nYou can choose"),
            std::string::npos)
      << Describe(r);
  auto calls = Docker().Calls();
  ASSERT_EQ(calls.size(), 2u);  // info and the final run: no login
  EXPECT_EQ(calls[1].args[0], "--tlsverify");
  // The namespace is looked up for the message after a login, so without a login no request for it
  // may go out.
  EXPECT_TRUE(Service().RequestsTo("GET", "/v3/registry/namespaces").empty());

  // The final run failing ends the command with docker's exit text.
  AnswerCertificatesWith(IssuedAnswer());
  Docker().Answer("--tlsverify", 3);
  r = Run({"init"});
  EXPECT_EQ(r.status, 1);
  // The instructions are complete before the failure shows, because the final run comes last.
  EXPECT_TRUE(r.out.ends_with("\n\tdocker images\n\nFAILED\nexit status 3\n\n")) << Describe(r);

  // A refused login ends the run with docker's output.
  AnswerCertificatesWith(IssuedAnswer());
  // The probe has to succeed again, since init tries the login just when the daemon can be
  // reached.
  Docker().Answer("info", 0);
  // Status, standard output and standard error. The expected message shows both texts, in this
  // order, after the exit status.
  Docker().Answer("login", 1, "some output\n", "denied\n");
  r = Run({"init"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.out.ends_with("FAILED\nThe attempt to authenticate with the Zanthe Containers registry at host name "
                      "registry.127.0.0.1.localhost failed.\n**** exit status 1\n****some output\ndenied\n\n\n"
                      "The Docker local daemon might not be running. You can still run Zanthe Containers on "
                      "the cloud.\n\n"))
      << Describe(r);
}

TEST_F(InitTest, TheDockerConfigurationDecidesWhetherInitGoesOn) {
  // goesOn tells whether the login and the instructions still follow, and a null warning skips the
  // check of the message. The NUL case gives its length: the object has 12 characters, so 13
  // include the NUL, and "junk" comes after it. In the unreadable case a folder takes the place of
  // the file.
  const struct {
    const char* name;
    bool makeFolder;
    std::string content;
    bool goesOn;
    const char* warning;
  } cases[] = {
      {"headers", false, R"({"HttpHeaders":{"X-Auth-Token":"old"}})", true,
       "You have HttpHeader setting in Docker config file, this may fail our authentication if you are using an expired token\n"},
      {"not json", false, "{oops", false, "parse error"},
      {"holds a NUL byte", false, std::string("{\"auths\":{}}\0", 13) + "junk", false,
       "the Docker configuration holds a NUL byte"},
      {"nested too deep", false, R"({"auths":)" + std::string(600, '[') + std::string(600, ']') + "}", false,
       "the Docker configuration nests deeper than 512 levels"},
      {"unreadable", true, "", false, "Is a directory"},
      {"empty", false, "", true, nullptr},
  };
  for (const auto& c : cases) {
    // The unreadable case leaves a folder named config.json, and the next case could not write its
    // file over it.
    std::filesystem::remove_all(Home().Path(".docker"));
    if (c.makeFolder) {
      std::filesystem::create_directories(Home().Path(".docker/config.json"));
    } else {
      Home().Write(".docker/config.json", c.content);
    }
    AnswerCertificatesWith(IssuedAnswer());
    Service().ClearRequests();
    ProcessResult r = Run({"init"});
    // Status 0 in each case: by then the certificates are stored, and a docker configuration that
    // cannot be used ends the rest of the work without failing the command.
    EXPECT_EQ(r.status, 0) << c.name << "\n" << Describe(r);
    if (c.warning) {
      EXPECT_NE(r.out.find(c.warning), std::string::npos) << c.name << "\n" << Describe(r);
    }
    EXPECT_EQ(r.out.find("Authenticating with registry") != std::string::npos, c.goesOn) << c.name;
    // The instructions end the output just when init went on, so a run that stopped early must not
    // print them.
    EXPECT_EQ(r.out.ends_with("\tdocker images\n\n"), c.goesOn) << c.name;
  }
}

TEST_F(InitTest, AFailedNamespaceLookupOnlyWarns) {
  // A refusal with a status and a connection broken off midway must give the same warning. The
  // loop variable is a copy, so the common fields can be added to it.
  for (json wanted : {json{{"status", 404}, {"body", "none"}}, json{{"status", 200}, {"body", "{}"}, {"drop", true}}}) {
    AnswerCertificatesWith(IssuedAnswer());
    wanted.update({{"method", "GET"}, {"path", "/v3/registry/namespaces"}, {"times", 1}});
    Service().Override(wanted);
    ProcessResult r = Run({"init"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_NE(r.out.find("registry.\nFailed to get your private Skyloft repository.\n\nYou can choose"),
              std::string::npos)
        << Describe(r);
    // The instructions still follow, so the failed lookup costs no more than the line with the
    // repository.
    EXPECT_TRUE(r.out.ends_with("\tdocker images\n\n"));
  }
}

TEST_F(InitTest, HostOptionForceSwitchAndTheLegacyFile) {
  // The host tool's target is unreachable: only the --host value can make this work.
  Home().WriteCfConfig("https://127.0.0.1:9", identity_);
  Home().Write(".ztcli/zt-cfg.ini", "old=1\n");
  // Both spellings of each option: the value as a separate word or after "=", a bare address or a
  // whole URL, the short and the long force switch.
  const std::vector<std::string> runs[] = {{"init", "--host", Service().Address(), "-f"},
                                           {"init", "--force", "--host=" + Service().HttpsUrl()}};
  // The legacy file is there for the first run alone. Removing it prints the extra "OK", which the
  // second run, finding nothing, must leave out.
  const char* starts[] = {"Deleting old configuration file...\nOK\nGenerating",
                          "Deleting old configuration file...\nGenerating"};
  for (int i = 0; i < 2; ++i) {
    AnswerCertificatesWith(IssuedAnswer());
    ProcessResult r = Run(runs[i]);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_TRUE(r.out.starts_with(starts[i])) << Describe(r);
    EXPECT_FALSE(Home().Exists(".ztcli/zt-cfg.ini"));
    EXPECT_TRUE(Home().Exists(CertDir() + "/key.pem"));
    // An address and a URL have to lead to the same host and port in the instructions.
    EXPECT_NE(r.out.find("export DOCKER_HOST=tcp://" + Service().Address() + ":8443\n"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------
// Credentials: private folders, no writes through planted links, whole sets only.

// Sets the process mask for the runs of one test (the plug-in inherits it) and restores it.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the old one in the same call. The mask belongs to the
  // whole process, so files the test itself writes in the meantime are affected too.
  explicit ScopedUmask(mode_t mask) : saved_(umask(mask)) {}
  // Runs on every way out of the scope, also when an ASSERT returns early, so the mask does not
  // leak into the next round or test.
  ~ScopedUmask() { umask(saved_); }

 private:
  mode_t saved_;
};

// A user id nobody runs as: "another user" for the files the test gives away (the tests run as root).
constexpr uid_t kOtherUser = 4242;

// What two snapshots are compared by. Equality covers all four members, so a change of content,
// mode, owner or kind shows. Times are not recorded: rewriting a file with the same bytes goes
// unnoticed.
struct FileState {
  std::string content{};
  mode_t mode = 0;
  uid_t owner = 0;
  bool link = false;
  bool operator==(const FileState&) const = default;
};

// Everything below `root` (links not followed), to tell whether a run changed any of it.
std::map<std::string, FileState> StateBelow(const std::string& root) {
  std::map<std::string, FileState> state;
  std::error_code error;
  // The error-code forms do not throw. If the root cannot be opened, the iterator equals the end
  // and the map stays empty.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // lstat describes the link itself, where stat would describe its target. An entry that has
    // vanished since it was listed is skipped.
    struct stat st {};
    if (lstat(it->path().c_str(), &st) != 0) continue;
    // For a link the content is the path it points to, for a regular file its bytes; for a folder
    // it stays empty. The file type bits are masked off, so a mode reads like 0600.
    FileState entry{.mode = st.st_mode & 07777, .owner = st.st_uid, .link = S_ISLNK(st.st_mode)};
    if (entry.link) {
      entry.content = std::filesystem::read_symlink(it->path(), error).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      entry.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    state[it->path().string()] = entry;
  }
  return state;
}

// Names of the temporaries a writer leaves when it is cut short, anywhere below `root`.
std::vector<std::string> TemporariesBelow(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& [path, entry] : StateBelow(root)) {
    // Tests the last part of the path alone, so a folder with ".tmp-" in its name does not make
    // everything below it count.
    if (std::filesystem::path(path).filename().string().find(".tmp-") != std::string::npos) found.push_back(path);
  }
  return found;
}

TEST_F(InitTest, CredentialFoldersAreTheUsersAloneWhateverTheUmask) {
  // With mask 0 a folder created in the ordinary way would be open to everybody, and with 0002 to
  // the group. The same 0700 under all three shows that the mode does not come from the umask.
  for (mode_t mask : {0000, 0002, 0022}) {
    // The folders must be created anew under each mask; existing ones would keep the modes of the
    // round before.
    std::filesystem::remove_all(Home().Path(".ztcli"));
    ScopedUmask scoped(mask);
    ProcessResult r = Run({"init"});
    ASSERT_EQ(r.status, 0) << "umask 0" << std::oct << mask << "\n" << Describe(r);
    // CertDir() is the folder of the space, its parent that of the host: the level in between has
    // to be private too.
    const std::string host = std::filesystem::path(CertDir()).parent_path().string();
    for (const std::string& folder : {Home().Path(".ztcli"), DefaultCertDir(), host, CertDir()}) {
      EXPECT_EQ(Home().Mode(folder), 0700u) << folder << ", umask 0" << std::oct << mask;
    }
    EXPECT_EQ(Home().Mode(".ztcli/zanthe-containers"), 0755u) << "umask 0" << std::oct << mask;
    for (const std::string& dir : {DefaultCertDir(), CertDir() + "/"}) {
      EXPECT_EQ(Home().Mode(dir + "key.pem"), 0600u) << dir << ", umask 0" << std::oct << mask;
      // The CA is no secret and stays readable, as the wrapper stays executable: privacy comes
      // from the folders and from the mode of the key.
      EXPECT_EQ(Home().Mode(dir + "ca.pem"), 0644u) << dir << ", umask 0" << std::oct << mask;
    }
  }
}

// As ssh refuses a loose ~/.ssh: a credential folder another user owns or may write in is named
// and refused before the service is asked for a set, and nothing in it changes.
TEST_F(InitTest, AFolderOtherUsersCouldChangeIsRefusedBeforeAnySecretIsWritten) {
  const std::string host = std::filesystem::path(CertDir()).parent_path().string();
  // Each row spoils one folder of the chain, by owner or by mode. 01777 is refused although the
  // sticky bit keeps others from deleting files, because they could still add some. A foreign
  // owner is refused even at 0700 or 0755, where nobody else may write. The trailing slash of the
  // common folder is cut, as the message names folders without it.
  const struct {
    std::string folder;
    mode_t mode;
    uid_t owner;  // 0: the test's own
    const char* says;
  } cases[] = {
      {Home().Path(".ztcli"), 0700, kOtherUser, "belongs to another user"},
      {DefaultCertDir().substr(0, DefaultCertDir().size() - 1), 0775, 0, "other users can write in it"},
      {host, 0777, 0, "other users can write in it"},
      {host, 01777, 0, "other users can write in it"},
      {CertDir(), 0755, kOtherUser, "belongs to another user"},
  };
  for (const auto& c : cases) {
    std::ostringstream row;
    row << c.folder << " mode 0" << std::oct << c.mode << (c.owner ? " of another user" : "");
    InstallClientCertificates();
    // Puts all four folders into the accepted state first, so that the one spoilt below is the
    // sole cause of the refusal.
    for (const std::string& folder : {Home().Path(".ztcli"), DefaultCertDir(), host, CertDir()}) {
      ASSERT_EQ(chown(folder.c_str(), geteuid(), getegid()), 0);
      ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    }
    ASSERT_EQ(chmod(c.folder.c_str(), c.mode), 0);
    if (c.owner != 0) {
      // Giving a folder to another user takes root, hence the hint in the message.
      ASSERT_EQ(chown(c.folder.c_str(), c.owner, c.owner), 0) << "the tests run as root";
    }
    // Taken after the folder was spoilt: the comparison also proves that init did not repair the
    // mode or the owner on its own.
    const auto before = StateBelow(Home().Path(".ztcli"));
    Service().ClearRequests();

    ProcessResult r = Run({"init"});
    EXPECT_EQ(r.status, 1) << row.str() << "\n" << Describe(r);
    EXPECT_NE(r.out.find("FAILED\nThe folder " + c.folder + " holds client credentials but " + c.says),
              std::string::npos)
        << row.str() << "\n"
        << Describe(r);
    EXPECT_TRUE(Service().RequestsTo("PUT", "/v3/tlskey/refresh").empty()) << row.str() << ": a set was asked for";
    EXPECT_EQ(StateBelow(Home().Path(".ztcli")), before) << row.str() << ": a credential changed";
    // Returns the folder to the test's user with mode 0700, so the spoilt state does not outlast
    // its round.
    ASSERT_EQ(chown(c.folder.c_str(), geteuid(), getegid()), 0);
    ASSERT_EQ(chmod(c.folder.c_str(), 0700), 0);
  }
}

// A link planted in a secret's place is replaced, never written through; a secret another user
// owned becomes the writer's. Files elsewhere keep content, mode and owner.
TEST_F(InitTest, SecretsReplaceLinksPlantedInTheirPlaceAndBelongToTheirWriter) {
  // Lies beside the home and not below it, so nothing init does in the home has a reason to touch
  // it.
  const std::string elsewhere = Home().Root() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(CertDir());
  // Link first, then the file it points to. Both copies of the key and the wrapper are covered, as
  // each is written to a place of its own.
  const std::pair<std::string, std::string> planted[] = {
      {DefaultCertDir() + "key.pem", elsewhere + "/default-key"},
      {CertDir() + "/key.pem", elsewhere + "/space-key"},
      {Home().Path(".ztcli/zanthe-containers"), elsewhere + "/script"},
  };
  for (const auto& [link, target] : planted) {
    Home().Write(target, "another user's file\n", 0644);
    ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
    // create_symlink fails when the name is taken, so a file already there has to go first.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);
  }
  // A regular file with a foreign owner is the other case: writing into it would keep that owner,
  // replacing it does not.
  Home().Write(DefaultCertDir() + "cert.pem", "another user's certificate\n", 0644);
  ASSERT_EQ(chown((DefaultCertDir() + "cert.pem").c_str(), kOtherUser, kOtherUser), 0);
  const auto outside = StateBelow(elsewhere);

  const json answer = AnswerCertificatesWith(IssuedAnswer());
  ProcessResult r = Run({"init"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(StateBelow(elsewhere), outside) << "a file outside the credential folders changed";
  const std::pair<std::string, mode_t> secrets[] = {{DefaultCertDir() + "key.pem", 0600},
                                                    {CertDir() + "/key.pem", 0600},
                                                    {Home().Path(".ztcli/zanthe-containers"), 0755},
                                                    {DefaultCertDir() + "cert.pem", 0644}};
  for (const auto& [path, mode] : secrets) {
    // With lstat a link that survived shows as a link. stat would follow it and report a regular
    // file.
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
    EXPECT_EQ(st.st_uid, geteuid()) << path;
  }
  EXPECT_EQ(Home().Read(CertDir() + "/key.pem"), answer["user_key"].get<std::string>());
  EXPECT_EQ(Home().Read(DefaultCertDir() + "cert.pem"), answer["user_cert"].get<std::string>());
}

// A set that could not work never replaces the one in place, which goes on working.
TEST_F(InitTest, ASetThatCannotWorkIsRefusedAndTheWorkingSetKept) {
  // Stores the working set that the refused ones must leave alone.
  ASSERT_EQ(Run({"init"}).status, 0);
  // Two sets issued separately: the key of one is valid in itself but does not belong to the
  // certificate of the other.
  const json other = IssuedAnswer();
  json answer = IssuedAnswer();
  const std::string key = answer["user_key"];
  // One field is changed in each row and the rest stays good. The set therefore has to be judged
  // by content: all the fields are present and not empty, and in the swapped row the certificate
  // field even holds valid PEM of the wrong kind.
  const struct {
    const char* name;
    const char* field;
    std::string value;
  } cases[] = {
      {"another pair's key", "user_key", other["user_key"]},
      {"key cut short", "user_key", key.substr(0, key.size() / 2)},
      {"certificate not PEM", "user_cert", "not a certificate"},
      {"key and certificate swapped", "user_cert", key},
      {"CA not PEM", "ca_cert", "not a CA"},
  };
  for (const auto& c : cases) {
    json bad = answer;
    bad[c.field] = c.value;
    AnswerCertificatesWith(bad);
    // Taken in each round, so a change is pinned to the case that caused it.
    const auto before = StateBelow(Home().Path(".ztcli"));
    ProcessResult r = Run({"init"});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << Describe(r);
    EXPECT_TRUE(
        r.out.ends_with("Generating client certificates for Zanthe Containers...\n"
                        "FAILED\nThe attempt to get certificates failed. Try again later.\n\n"))
        << c.name << "\n"
        << Describe(r);
    EXPECT_EQ(StateBelow(Home().Path(".ztcli")), before) << c.name << ": the stored set changed";
    // Unchanged files are not the whole promise: the kept set also has to authenticate a real
    // command.
    ProcessResult later = Run({"groups", "-q"});
    EXPECT_EQ(later.status, 0) << c.name << ": the kept set does not work\n" << Describe(later);
  }
}

// Two inits at once: one stores its whole set after the other, so both folders always hold one
// matching key and certificate, and nothing half written is left.
TEST_F(InitTest, ConcurrentInitsAlwaysLeaveOneWholeMatchingSet) {
  // Repeated because the two runs interleave differently each time, and a single round could miss
  // the harmful order.
  for (int round = 0; round < 15; ++round) {
    auto first = std::async(std::launch::async, [this] { return Run({"init"}); });
    ProcessResult second = Run({"init"});
    // Waits for the other thread, so both runs have ended before the folders are read.
    ProcessResult one = first.get();
    ASSERT_EQ(one.status, 0) << "round " << round << "\n" << Describe(one);
    ASSERT_EQ(second.status, 0) << "round " << round << "\n" << Describe(second);
    for (const char* file : {"ca.pem", "server.pem", "cert.pem", "key.pem"}) {
      // The folders are compared with each other and not with a fixed answer, since either run may
      // be the last to store its set.
      EXPECT_EQ(Home().Read(DefaultCertDir() + file), Home().Read(CertDir() + "/" + file))
          << "round " << round << ": " << file;
    }
    // A command that logs in with the set shows that key and certificate belong together, which
    // equal folders alone would not prove if both held the same mixture.
    ProcessResult later = Run({"groups", "-q"});
    ASSERT_EQ(later.status, 0) << "round " << round << ": key and certificate do not match\n" << Describe(later);
    EXPECT_EQ(TemporariesBelow(Home().Path(".ztcli")), std::vector<std::string>()) << "round " << round;
  }
}

// An init cut short while it writes (here by the file size limit's signal, as a crash would cut
// it) leaves the stored set whole; the next init clears what it left behind.
TEST_F(InitTest, AnInitCutShortLeavesTheOldSetAndTheNextOneClearsItsTemporaries) {
  ASSERT_EQ(Run({"init"}).status, 0);
  const auto before = StateBelow(Home().Path(".ztcli"));
  json answer = IssuedAnswer();
  // The padding follows the end of the PEM text, where readers ignore it, so the key still matches
  // and init gets as far as writing. More than 64 KiB then exceeds the 16 KiB allowed for a file.
  answer["user_key"] = answer["user_key"].get<std::string>() + std::string(64 * 1024, '#') + "\n";  // past the limit
  AnswerCertificatesWith(answer);
  Run({"help"});  // the host configuration exists before the limit applies
  ProcessResult cut = Run({"init"}, {.limits = {{RLIMIT_FSIZE, 16 * 1024}}});
  // The default action of the signal ends the process inside the write, so no clean-up code of the
  // plug-in runs.
  EXPECT_EQ(cut.signal, SIGXFSZ) << Describe(cut);
  auto after = StateBelow(Home().Path(".ztcli"));
  // Leftover temporaries are expected at this point, so they are taken out before the comparison;
  // whatever else is there must be as it was.
  std::erase_if(after, [](const auto& entry) { return entry.first.find(".tmp-") != std::string::npos; });
  EXPECT_EQ(after, before) << "the stored set changed";
  // A crash in an older version, or power lost while the folder was built, leaves the same.
  Home().Write(DefaultCertDir() + ".key.pem.tmp-AbC123", "half a key", 0600);

  // The padded answer was used up by the run that was cut, so this one gets an ordinary set from
  // the emulator. It has to clear both the remains of that run and the file planted above.
  ProcessResult next = Run({"init"});
  ASSERT_EQ(next.status, 0) << Describe(next);
  EXPECT_EQ(TemporariesBelow(Home().Path(".ztcli")), std::vector<std::string>());
  EXPECT_EQ(Run({"groups", "-q"}).status, 0);
}

// A target with a password: the password is never shown, stored, handed to docker or used as a
// name, and the host and port are split at the right colon.
TEST_F(InitTest, APasswordInTheTargetIsNeverShownStoredOrUsedAsAName) {
  const std::string password = "PASSWORD";
  // The user part has a colon of its own before the "@", so taking the text up to the first colon
  // as the host would give "https" or the user's name.
  const std::string withUser = "https://alice:" + password + "@" + Service().Address();
  // The target comes once from the host tool's configuration, as a URL, and once from the option,
  // without a scheme.
  const std::vector<std::string> runs[] = {{"init"},
                                           {"init", "--host", "alice:" + password + "@" + Service().Address()}};
  Home().WriteCfConfig(withUser, identity_);
  for (const auto& args : runs) {
    ProcessResult r = Run(args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    // Both streams are searched, so an error message or a warning cannot carry the password
    // either.
    EXPECT_EQ((r.out + r.err).find(password), std::string::npos) << Describe(r);
    EXPECT_NE(r.out.find("export DOCKER_HOST=tcp://" + Service().Address() + ":8443\n"), std::string::npos)
        << Describe(r);
    EXPECT_NE(r.out.find("Client certificates are being stored in " + CertDir() + "...\n"), std::string::npos)
        << Describe(r);
    // Searches the names as well as the contents, since the host becomes part of a folder name
    // below .ztcli/certs.
    for (const auto& [path, entry] : StateBelow(Home().Home())) {
      if (path.starts_with(Home().Path(".cf"))) continue;  // the host tool's own record of the target
      EXPECT_EQ(path.find(password), std::string::npos) << path;
      EXPECT_EQ(entry.content.find(password), std::string::npos) << path << " holds the password";
    }
    for (const auto& call : Docker().Calls()) {
      for (const auto& arg : call.args) EXPECT_EQ(arg.find(password), std::string::npos) << arg;
    }
  }
  // info prints the service's address in its table, so it is another place where the target could
  // show in full.
  ProcessResult info = Run({"info"});
  EXPECT_EQ((info.out + info.err).find(password), std::string::npos) << Describe(info);
}

}  // namespace
}  // namespace zt::test
