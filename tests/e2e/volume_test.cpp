// volumes, volume-inspect, volume-create, volume-remove, volume-space-add and volume-space-remove
// against the emulated service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class VolumeTest : public PluginTest {
 protected:
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const auto& request : Service().Requests()) targets.push_back(request.method + " " + request.target);
    return targets;
  }
};

TEST_F(VolumeTest, ListShowsNamesOrATableJoiningVisibilityWithACommaAlone) {
  Service().Seed({{"volumes", json::array({{{"volName", "data"},
                                            {"spaceGuid", "s-1"},
                                            {"fsId", "fs-1"},
                                            {"hostPath", "/mnt/zt/fs-1/data"},
                                            {"otherSpaceVisibility", {"s-2", "s-3"}}},
                                           {{"volName", "logs"},
                                            {"spaceGuid", "s-1"},
                                            {"fsId", "default"},
                                            {"hostPath", "/mnt/zt/default/logs"},
                                            {"otherSpaceVisibility", json::array()}}})}});
  ProcessResult r = RunPlugin({"volumes"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "data\nlogs\n");
  EXPECT_EQ(Targets(), std::vector<std::string>{"GET /v3/volumes/json"});

  r = RunPlugin({"volumes", "--table"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "Name   Space ID   File System ID   Host Path              Other Space Visibility   \n"
            "data   s-1        fs-1             /mnt/zt/fs-1/data      s-2,s-3   \n"
            "logs   s-1        default          /mnt/zt/default/logs      \n");
}

TEST_F(VolumeTest, EmptyListPrintsNothingOrTheHeaderOnly) {
  ProcessResult r = RunPlugin({"volumes"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "");

  r = RunPlugin({"volumes", "-table"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "Name   Space ID   File System ID   Host Path   Other Space Visibility   \n");
}

TEST_F(VolumeTest, ListOfAnAnswerThatIsNotJsonIsAFailure) {
  Service().Override(
      {{"method", "GET"}, {"path", "/v3/volumes/json"}, {"status", 200}, {"body", R"([{"volName":"v1"},{"vol)"}});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"volumes"}, std::vector<std::string>{"volumes", "--table"}}) {
    ProcessResult r = RunPlugin(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, "FAILED\nThe answer of the service could not be read. Try again later.\n\n");
  }
}

TEST_F(VolumeTest, InspectWithAndWithoutASpacePrintsTheRecordAsReceived) {
  // Braces and percent signs in the answer are shown, never used as a template.
  const std::string record = R"({"volName": "a b/c", "note": "100% {{.Name}}"})";
  struct Case {
    std::vector<std::string> args;
    std::string path;
  };
  const std::vector<Case> cases = {
      {{"volume-inspect", "a b/c"}, "/v3/volumes/a%20b%2Fc/json"},
      {{"volume-inspect", "a b/c", "s-2"}, "/v3/volumes/s-2/a%20b%2Fc/json"},
  };
  for (const Case& c : cases) {
    Service().Override({{"method", "GET"}, {"path", c.path}, {"status", 200}, {"body", record}, {"times", 1}});
    ProcessResult r = RunPlugin(c.args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, record + "\n");
    EXPECT_EQ(Service().RequestsTo("GET", c.path).size(), 1u) << c.path;
  }
}

TEST_F(VolumeTest, CreateOnTheDefaultShareOrANamedOne) {
  Service().Seed({{"shares", json::array({{{"fsName", "fast&big"}}})}});
  ProcessResult r = RunPlugin({"volume-create", "data"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nVolume 'data' was created.\n");

  r = RunPlugin({"volume-create", "logs=1", "fast&big"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nVolume 'logs=1' was created.\n");

  EXPECT_EQ(Targets(), (std::vector<std::string>{"POST /v3/volumes/create?name=data",
                                                 "POST /v3/volumes/create?name=logs%3D1&fsName=fast%26big"}));
  const json volumes = Service().State()["volumes"];
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[1]["volName"], "logs=1");
  EXPECT_EQ(volumes[1]["fsId"], "fast&big");
  for (const auto& request : Service().Requests()) {
    EXPECT_TRUE(request.clientCertificateVerified);
    EXPECT_EQ(request.body, "null");
  }
}

TEST_F(VolumeTest, CreateWithMoreThanTwoOperandsIsAUsageFailure) {
  ProcessResult r = RunPlugin({"volume-create", "data", "share", "extra"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out.rfind("Incorrect Usage.\n", 0), 0u) << r.out;
  EXPECT_THAT(r.out, HasSubstr("   skyloft zt volume-create VOLUME_NAME [FILESYSTEM_NAME]"));
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(VolumeTest, RemoveDeletesTheNamedVolume) {
  Service().Seed({{"volumes", json::array({{{"volName", "data"}}})}});
  ProcessResult r = RunPlugin({"volume-remove", "data"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nVolume 'data' was removed.\n");
  EXPECT_EQ(Targets(), std::vector<std::string>{"DELETE /v3/volumes/data"});
  EXPECT_EQ(Service().State()["volumes"], json::array());

  r = RunPlugin({"volume-remove", "data"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\n{\"message\":\"Volume 'data' was not found.\"}\n\n\n");
}

TEST_F(VolumeTest, SpaceAddAndRemoveSendTheSpacesAndShareOneMessage) {
  Service().Seed({{"volumes", json::array({{{"volName", "data"}, {"otherSpaceVisibility", json::array()}}})}});
  ProcessResult r = RunPlugin({"volume-space-add", "data", "s-2", "s-3"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nVolume 'data' was modified.\n");
  EXPECT_EQ(Service().State()["volumes"][0]["otherSpaceVisibility"], json({"s-2", "s-3"}));

  r = RunPlugin({"volume-space-remove", "data", "s-2"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nVolume 'data' was modified.\n");
  EXPECT_EQ(Service().State()["volumes"][0]["otherSpaceVisibility"], json({"s-3"}));

  auto sent = Service().RequestsTo("POST", "/v3/volumes/data");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, R"({"addSpaces":["s-2","s-3"]})");
  EXPECT_EQ(sent[1].body, R"({"removeSpaces":["s-2"]})");
  for (const auto& request : sent) {
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Accept"), "application/json");
    EXPECT_TRUE(request.clientCertificateVerified);
  }
}

TEST_F(VolumeTest, SpaceChangeTracesTheAnswerAsByteValues) {
  Service().Override({{"method", "POST"}, {"path", "/v3/volumes/data"}, {"status", 200}, {"body", "{\"é\":1}"}});
  ProcessResult r = RunPlugin({"volume-space-add", "data", "s-2"}, {.env = {{"SKYLOFT_TRACE", "true"}}});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_THAT(r.err, HasSubstr("response body: [123 34 195 169 34 58 49 125]\n"));
}

}  // namespace
}  // namespace zt::test
