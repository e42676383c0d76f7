/*
 * Builds a private world for each test and runs the plug-in inside it. SetUp creates the home,
 * emulator and fake docker, then writes the configuration and certificates that point the plug-in
 * at that emulator. RunPlugin turns the fixture's state and the caller's options into one
 * RunProcess call with a cleared environment. UseDeveloperMode changes that state, so it affects
 * only the runs that follow it.
 */
#include "e2e/harness/plugin_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zt::test {
namespace {

// Passed through from the test's own environment so that sanitizer builds keep their settings.
constexpr const char* kInherited[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "TMPDIR"};

std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : "zt-e2e";
}

}  // namespace

void PluginTest::SetUp() {
  // The home comes first because the emulator and the fake docker live below its root; the
  // configuration and certificates need the running emulator's URL and address.
  home_ = std::make_unique<TestHome>();
  emulator_ = std::make_unique<Emulator>(home_->Root() + "/emulator", CurrentTestName());
  emulator_->Seed({{"token", identity_.AccessToken()}, {"space", identity_.spaceGuid}});
  docker_ = std::make_unique<FakeDocker>(home_->Root());
  home_->WriteCfConfig(emulator_->HttpsUrl(), identity_);
  InstallClientCertificates();
}

ProcessResult PluginTest::RunPlugin(const std::vector<std::string>& args, const PluginRunOptions& options) {
  RunOptions run;
  run.args = args;
  run.clearEnv = true;
  run.stdinData = options.stdinData;
  run.timeout = options.timeout;
  run.limits = options.limits;
  run.ignoredSignals = options.ignoredSignals;
  run.cwd = home_->Home();
  run.env = {{"HOME", home_->Home()},
             {"PATH", docker_->BinDir() + ":/usr/local/bin:/usr/bin:/bin"},
             {"SSL_CERT_FILE", emulator_->CaPath()},
             {"LANG", "en_US.UTF-8"},
             {"TZ", "UTC"}};
  for (const char* name : kInherited) {
    if (const char* value = std::getenv(name)) run.env[name] = value;
  }
  if (developerMode_) run.env["ZT_DEV"] = "true";
  // Applied last, so a test can replace any variable set above, or drop it with nullopt, which
  // RunProcess treats as a removal.
  for (const auto& [name, value] : options.env) run.env[name] = value;
  if (!options.wrapper.empty()) {
    // The wrapper's first word becomes the program and the rest goes before the plug-in's path.
    // With wrapper {"/bin/sh", "-c", S, "sh"} and args {"groups"}, /bin/sh gets -c, S, sh, the
    // plug-in's path, groups; the script then sees the last two as "$@".
    run.args.insert(run.args.begin(), PluginPath());
    run.args.insert(run.args.begin(), options.wrapper.begin() + 1, options.wrapper.end());
    return RunProcess(options.wrapper.front(), run);
  }
  return RunProcess(PluginPath(), run);
}

void PluginTest::UseDeveloperMode() { UseDeveloperMode(emulator_->HttpUrl()); }

void PluginTest::UseDeveloperMode(const std::string& target) {
  developerMode_ = true;
  home_->WriteCfConfig(target, identity_);
}

std::string PluginTest::CertDir() const { return home_->CertDir(emulator_->Address(), identity_.spaceGuid); }

void PluginTest::InstallClientCertificates() {
  home_->InstallCertificates(CertDir(), emulator_->IssueClientCertificate(identity_.userName, identity_.spaceGuid));
}

void PluginTest::RemoveClientCertificates() {
  // The error_code overload reports failure without throwing, so removing a folder that is already
  // gone is harmless.
  std::error_code ignored;
  std::filesystem::remove_all(CertDir(), ignored);
}

void PluginTest::ExpectTokenHeaders(const ServiceRequest& request) const {
  EXPECT_EQ(request.Header("X-Auth-Token"), identity_.AccessToken()) << request.method << " " << request.target;
  EXPECT_EQ(request.Header("X-Auth-Project-Id"), identity_.spaceGuid) << request.method << " " << request.target;
  EXPECT_FALSE(request.clientCertificate) << request.method << " " << request.target;
}

std::string PluginTest::Describe(const ProcessResult& result) {
  return "status " + std::to_string(result.status) + (result.timedOut ? " (timed out)" : "") + "\n--- stdout ---\n" +
         result.out + "--- stderr ---\n" + result.err;
}

bool PluginTest::PluginIsSanitized() {
  // The whole binary is read once per test process and the answer kept. A file that cannot be
  // opened reads as empty and counts as not sanitized.
  static const bool sanitized = [] {
    std::ifstream in(PluginPath(), std::ios::binary);
    const std::string binary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return binary.find("__asan_init") != std::string::npos || binary.find("__tsan_init") != std::string::npos;
  }();
  return sanitized;
}

std::vector<std::string> PluginTest::Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Steps over the line end. "a\n\nb" gives "a", "", "b"; for the last piece end is text.size(),
    // so start passes the end and the loop stops.
    start = end + 1;
  }
  return lines;
}

}  // namespace zt::test
