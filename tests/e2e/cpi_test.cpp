// cpi: the one-line Dockerfile and the remote build through the docker pass-through.
#include <filesystem>
#include <gtest/gtest.h>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

class CopyImageTest : public PluginTest {};

TEST_F(CopyImageTest, BuildsAOneLineDockerfileUnderTheTargetName) {
  ProcessResult r = RunPlugin({"cpi", "registry.localhost/acme/a:1", "b"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  auto calls = Docker().Calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& args = calls[0].args;
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[0], "--tlsverify");
  EXPECT_EQ(args[4], "-H=" + Service().Address() + ":8443");
  EXPECT_EQ(std::vector<std::string>(args.begin() + 5, args.end() - 1), (std::vector<std::string>{"build", "--tag", "b"}));

  const std::filesystem::path folder = args.back();
  EXPECT_TRUE(folder.filename().string().starts_with("docker")) << folder;
  EXPECT_EQ(Home().Read((folder / "Dockerfile").string()), "FROM registry.localhost/acme/a:1\n");
  std::filesystem::remove_all(folder);
}

TEST_F(CopyImageTest, AFailedBuildOrAMissingInitEndTheCommand) {
  Docker().Answer("build", 1);
  ProcessResult failed = RunPlugin({"cpi", "a", "b"}, {.env = {{"SKYLOFT_COLOR", "false"}}});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "FAILED\nCommand failed\n\n");
  std::filesystem::remove_all(Docker().Calls().back().args.back());

  RemoveClientCertificates();
  ProcessResult uninitialised = RunPlugin({"cpi", "a", "b"}, {.env = {{"SKYLOFT_COLOR", "false"}}});
  EXPECT_EQ(uninitialised.status, 1);
  EXPECT_EQ(uninitialised.out,
            "FAILED\nThe Zanthe Containers CLI must be initialized. Enter \"skyloft zt init\" to initialize it.\n\n\n");
}

}  // namespace
}  // namespace zt::test
