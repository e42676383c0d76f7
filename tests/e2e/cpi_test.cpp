// cpi: the one-line Dockerfile and the remote build through the docker pass-through.
#include <filesystem>
#include <iterator>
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
  EXPECT_EQ(std::vector<std::string>(args.begin() + 5, args.end() - 1),
            (std::vector<std::string>{"build", "--tag", "b"}));

  // The build context is a private folder of its own, holding the Dockerfile alone while docker
  // runs, and gone once the command has ended.
  const std::filesystem::path folder = args.back();
  EXPECT_TRUE(folder.filename().string().starts_with("docker")) << folder;
  EXPECT_EQ(calls[0].contextMode, "700");
  EXPECT_EQ(Home().Read(calls[0].context + "/Dockerfile"), "FROM registry.localhost/acme/a:1\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(calls[0].context), std::filesystem::directory_iterator()),
            1);
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " left behind";
}

TEST_F(CopyImageTest, AFailedBuildOrAMissingInitEndTheCommand) {
  Docker().Answer("build", 1);
  ProcessResult failed = RunPlugin({"cpi", "a", "b"}, {.env = {{"SKYLOFT_COLOR", "false"}}});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "FAILED\nCommand failed\n\n");
  EXPECT_FALSE(std::filesystem::exists(Docker().Calls().back().args.back())) << "build folder left behind";

  RemoveClientCertificates();
  ProcessResult uninitialised = RunPlugin({"cpi", "a", "b"}, {.env = {{"SKYLOFT_COLOR", "false"}}});
  EXPECT_EQ(uninitialised.status, 1);
  EXPECT_EQ(uninitialised.out,
            "FAILED\nThe Zanthe Containers CLI must be initialized. Enter \"skyloft zt init\" to initialize it.\n\n\n");
}

}  // namespace
}  // namespace zt::test
