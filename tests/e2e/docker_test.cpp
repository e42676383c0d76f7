// The docker pass-through: what the docker client is given, how its endings show, developer mode,
// and one run of the real docker client against the emulator with the certificates init fetched.
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Runs commands of the plug-in with a fake docker first on the search path and compares what that
// docker recorded (arguments, input, environment) and what the plug-in printed. Client
// certificates are in place unless a test removes them, which is how the tests tell TLS mode,
// missing init and developer mode apart. The last test swaps the fake for the machine's own docker
// client.
class DockerPassThrough : public PluginTest {
 protected:
  // emplace keeps a value that is already there, so a test that sets SKYLOFT_COLOR itself wins
  // over this default.
  ProcessResult Run(const Strings& args, PluginRunOptions options = {}) {
    options.env.emplace("SKYLOFT_COLOR", "false");
    return RunPlugin(args, options);
  }

  // The five arguments expected in front of the typed command, in this order. The files are the
  // ones in the fixture's certificate folder.
  Strings TlsOptions() {
    const std::string dir = CertDir();
    return {"--tlsverify", "--tlscacert=" + dir + "/ca.pem", "--tlscert=" + dir + "/cert.pem",
            "--tlskey=" + dir + "/key.pem", "-H=" + Service().Address() + ":8443"};
  }
};

TEST_F(DockerPassThrough, DockerGetsTheTlsOptionsAndTheCommandWithRunDetachedUnlessExactlyDashIt) {
  // "-d" is put right after "run" unless the next argument is exactly "-it": {"run", "-ti",
  // "busybox"} becomes run -d -ti busybox. A bare "run" stays as it is. The last row shows that an
  // argument with spaces and a semicolon arrives as one piece, not as something a shell has split.
  const struct {
    Strings typed;
    Strings passed;
  } cases[] = {
      {{"ps", "-a"}, {"ps", "-a"}},
      {{"run", "busybox"}, {"run", "-d", "busybox"}},
      {{"run", "-it", "busybox", "sh"}, {"run", "-it", "busybox", "sh"}},
      {{"run", "-ti", "busybox"}, {"run", "-d", "-ti", "busybox"}},
      {{"run"}, {"run"}},
      {{"logs", "--tail", "5", "web; rm -rf /"}, {"logs", "--tail", "5", "web; rm -rf /"}},
  };
  for (const auto& c : cases) {
    ProcessResult r = Run(c.typed);
    EXPECT_EQ(r.status, 0) << Describe(r);
    // The record grows with every row, so the last call is the one belonging to this row.
    auto calls = Docker().Calls();
    ASSERT_FALSE(calls.empty());
    Strings expected = TlsOptions();
    expected.insert(expected.end(), c.passed.begin(), c.passed.end());
    EXPECT_EQ(calls.back().args, expected) << c.typed[0];
  }
}

TEST_F(DockerPassThrough, OutputAndErrorGoToOurOutputAndInputIsPassedOn) {
  Docker().Answer("ps", 0, "CONTAINER ID\n", "a warning\n");
  ProcessResult r = Run({"ps"}, {.stdinData = "typed by the user"});
  EXPECT_EQ(r.status, 0);
  // Docker's error text follows its output in our standard output, and our own standard error
  // stays empty.
  EXPECT_EQ(r.out, "CONTAINER ID\na warning\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Docker().Calls().back().stdinData, "typed by the user");
}

TEST_F(DockerPassThrough, StatusOneIsCommandFailedOtherStatusesPassThroughSilently) {
  Docker().Answer("ps", 1, "", "no such thing\n");
  ProcessResult one = Run({"ps"});
  EXPECT_EQ(one.status, 1);
  // Docker's text comes first, then the plug-in's own failure lines.
  EXPECT_EQ(one.out, "no such thing\nFAILED\nCommand failed\n\n");

  // Docker's own status is ours, and what docker said is all the user sees.
  const struct {
    Strings typed;
    int status;
  } cases[] = {
      {{"ps", "--bogus"}, 125},
      {{"exec", "-it", "c", "sh", "-c", "exit 3"}, 3},
      {{"logs", "web"}, 2},
      {{"run", "busybox", "false"}, 127},
  };
  for (const auto& c : cases) {
    // Answers are set by the command word, here the first word typed, so this replaces what an
    // earlier row set for the same word.
    Docker().Answer(c.typed[0], c.status, "", "docker says why\n");
    ProcessResult r = Run(c.typed);
    EXPECT_EQ(r.status, c.status) << Describe(r);
    EXPECT_EQ(r.out, "docker says why\n") << c.typed[0];
  }
}

TEST_F(DockerPassThrough, ADockerThatCannotBeStartedIsNamedWithTheSystemsReason) {
  // A "docker" that is no program: first on the search path, but not executable.
  const std::string noExec = Home().Root() + "/no-exec";
  // With no execute bit set for anyone, the system refuses to start the file even for the
  // superuser.
  Home().Write(noExec + "/docker", "#!/bin/sh\nexit 0\n", 0644);
  const struct {
    const char* name;
    std::string path;
    std::string reason;
  } causes[] = {
      {"not on the search path", "/nonexistent", "executable file not found in $PATH"},
      {"not executable", noExec, "Permission denied"},
  };
  for (const auto& cause : causes) {
    // The pass-through, the image build and init start docker for different purposes but must
    // report the same cause in the same words.
    for (const Strings& args : {Strings{"ps"}, Strings{"cpi", "a", "b"}, Strings{"init"}}) {
      const std::string row = args[0] + ", docker " + cause.name;
      // Replaces the search path, so the fake docker cannot be found either.
      ProcessResult r = Run(args, {.env = {{"PATH", cause.path}}});
      EXPECT_EQ(r.status, 1) << row << "\n" << Describe(r);
      // Only the end is compared, which leaves room for text printed before docker was to be
      // started.
      EXPECT_TRUE(r.out.ends_with("FAILED\ndocker could not be started: " + cause.reason + "\n\n")) << row << "\n"
                                                                                                    << Describe(r);
    }
  }
}

TEST_F(DockerPassThrough, WithoutInitEveryDockerCommandAsksForIt) {
  RemoveClientCertificates();
  for (const Strings& args : {Strings{"ps"}, Strings{"run", "busybox"}, Strings{"images"}}) {
    ProcessResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.out,
        "FAILED\nThe Zanthe Containers CLI must be initialized. Enter \"skyloft zt init\" to initialize it.\n\n\n");
  }
  // The certificates are checked before docker is started, so nothing was recorded.
  EXPECT_TRUE(Docker().Calls().empty());
}

TEST_F(DockerPassThrough, DeveloperModeUsesThePlainEndpointAndDropsTheCertificateVariables) {
  UseDeveloperMode();
  // Developer mode must work without certificates, so they are taken away.
  RemoveClientCertificates();
  // Either variable could steer the docker client towards TLS, which the plain port does not
  // speak; the checks below want both gone from its environment.
  ProcessResult r = Run({"ps", "-a"}, {.env = {{"DOCKER_CERT_PATH", "/somewhere"}, {"DOCKER_TLS_VERIFY", "1"}}});
  ASSERT_EQ(r.status, 0) << Describe(r);
  auto calls = Docker().Calls();
  ASSERT_EQ(calls.size(), 1u);
  // A single host option with the plain port stands in place of the five TLS options.
  EXPECT_EQ(calls[0].args, (Strings{"-H=" + Service().Address() + ":8080", "ps", "-a"}));
  EXPECT_FALSE(calls[0].HasEnv("DOCKER_CERT_PATH"));
  EXPECT_FALSE(calls[0].HasEnv("DOCKER_TLS_VERIFY"));

  // A production-looking API host is refused in developer mode.
  Home().WriteCfConfig("http://api.zt.localhost:8080", identity_);
  r = Run({"ps"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAILED\nunset ZT_DEV and try again.\n\n");
  // Still the one call from before: the refusal came before docker was started.
  EXPECT_EQ(Docker().Calls().size(), 1u);
}

// The docker client of this machine, if any: not the fake one the fixture puts first on PATH.
std::string RealDocker() {
  // Looks in fixed folders because a search along PATH would find the fake first.
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    const std::string path = std::string(dir) + "/docker";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

TEST_F(DockerPassThrough, TheRealDockerClientAuthenticatesWithTheCertificatesInitFetched) {
  if (RealDocker().empty()) GTEST_SKIP() << "no docker client installed on this machine";
  // Takes away the fixture's certificates, so that the ones used below can only come from init.
  RemoveClientCertificates();
  Service().Seed({{"namespace", "acme_images"},
                  {"containers", json::array({{{"Id", "c0ffee000001"},
                                               {"Name", "web"},
                                               {"Image", "busybox"},
                                               {"ContainerState", "Running"},
                                               {"Created", 0}}})}});
  ProcessResult init = Run({"init"});
  ASSERT_EQ(init.status, 0) << Describe(init);

  // Puts the real client's folder first and leaves out the fake's folder.
  const std::string realOnly = std::filesystem::path(RealDocker()).parent_path().string() + ":/usr/bin:/bin";
  // SSL_CERT_FILE is unset so that the client has to trust the emulator through the ca.pem it is
  // given.
  ProcessResult ps = Run({"ps", "--format", "{{.ID}} {{.Names}} {{.Image}}"},
                         {.env = {{"PATH", realOnly}, {"SSL_CERT_FILE", std::nullopt}}});
  ASSERT_EQ(ps.status, 0) << Describe(ps);
  // The seeded Id has twelve characters, the length docker shortens IDs to, so it is printed
  // whole.
  EXPECT_EQ(ps.out, "c0ffee000001 web busybox\n");
  auto engine = Service().RequestsTo("GET", "/v1.41/containers/json");
  ASSERT_FALSE(engine.empty());
  // The verified certificate shows that the listing really came over the connection init made
  // possible.
  EXPECT_TRUE(engine.back().clientCertificateVerified);
}

}  // namespace
}  // namespace zt::test
