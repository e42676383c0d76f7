// volume-fs, volume-fs-inspect, volume-fs-create, volume-fs-remove and volume-fs-flavors against
// the emulated service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

class VolumeFsTest : public PluginTest {
 protected:
};

TEST_F(VolumeFsTest, ListShowsRatesWithTwoDecimals) {
  Service().Seed({{"shares", json::array({{{"fsName", "fast"},
                                           {"capacity", 20},
                                           {"iops", 4},
                                           {"created_date", "2016-10-12 14:03:00"},
                                           {"state", "READY"}},
                                          {{"fsName", "slow"},
                                           {"capacity", 4000},
                                           {"iops", 0.25},
                                           {"created_date", "2016-10-13 09:00:00"},
                                           {"state", "PROVISIONING"}}})}});
  ProcessResult r = RunPlugin({"volume-fs"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "Name   Size   IOPS/GB   Created               State   \n"
            "fast   20     4.00      2016-10-12 14:03:00   READY   \n"
            "slow   4000   0.25      2016-10-13 09:00:00   PROVISIONING   \n");
  auto sent = Service().RequestsTo("GET", "/v3/volumes/fs/json");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].clientCertificateVerified);
  EXPECT_FALSE(sent[0].HasHeader("X-Auth-Token"));

  Service().Seed({{"shares", json::array()}});
  r = RunPlugin({"volume-fs"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "Name   Size   IOPS/GB   Created   State   \n");
}

TEST_F(VolumeFsTest, ListOfAnAnswerThatIsNotJsonIsAFailure) {
  Service().Override({{"method", "GET"}, {"path", "/v3/volumes/fs/json"}, {"status", 200}, {"body", "<html></html>"}});
  ProcessResult r = RunPlugin({"volume-fs"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\nThe answer of the service could not be read. Try again later.\n\n");
}

TEST_F(VolumeFsTest, InspectPrintsTheRecordAsReceived) {
  const std::string record = R"({"fsName": "a/b", "note": "50% {{.FSName}}"})";
  Service().Override({{"method", "GET"}, {"path", "/v3/volumes/fs/a%2Fb/json"}, {"status", 200}, {"body", record}});
  ProcessResult r = RunPlugin({"volume-fs-inspect", "a/b"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, record + "\n");
  auto sent = Service().RequestsTo("GET", "/v3/volumes/fs/a%2Fb/json");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].clientCertificateVerified);
}

TEST_F(VolumeFsTest, CreateSendsTheTextsAsTypedWithTokenHeadersAndNoCertificate) {
  ProcessResult r = RunPlugin({"volume-fs-create", "fast", "20", "0.25"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nCreate filesystem request accepted: fast.\n");
  EXPECT_EQ(Service().State()["shares"][0]["fsName"], "fast");

  // Texts that are no numbers go out unchanged; the service judges them.
  r = RunPlugin({"volume-fs-create", "big", "twenty", "04"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out,
            "FAILED\n\n{\"message\":\"File share size 'twenty' is not offered. Sizes in GB: "
            "[20,40,80,100,250,500,1000,2000,4000]\"}\n\n\n");

  auto sent = Service().RequestsTo("POST", "/v3/volumes/fs/create");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, R"({"fsIOPS":"0.25","fsName":"fast","fsSize":"20"})");
  EXPECT_EQ(sent[1].body, R"({"fsIOPS":"04","fsName":"big","fsSize":"twenty"})");
  for (const auto& request : sent) {
    EXPECT_EQ(request.scheme, "https");
    ExpectTokenHeaders(request);
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Accept"), "application/json");
  }
}

TEST_F(VolumeFsTest, CreateAndRemoveNeedNoKeyPair) {
  RemoveClientCertificates();
  ProcessResult r = RunPlugin({"volume-fs-create", "fast", "20", "4"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  r = RunPlugin({"volume-fs-remove", "fast"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nFilesystem 'fast' was removed.\n");
  EXPECT_EQ(Service().State()["shares"], json::array());

  auto sent = Service().RequestsTo("DELETE", "/v3/volumes/fs/fast");
  ASSERT_EQ(sent.size(), 1u);
  ExpectTokenHeaders(sent[0]);
  EXPECT_FALSE(sent[0].HasHeader("Content-Type"));
}

TEST_F(VolumeFsTest, RemoveOfAMissingShareFailsWithTheServiceAnswer) {
  ProcessResult r = RunPlugin({"volume-fs-remove", "../x"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\n{\"message\":\"File share '../x' was not found.\"}\n\n\n");
  EXPECT_EQ(Service().RequestsTo("DELETE", "/v3/volumes/fs/..%2Fx").size(), 1u);
}

TEST_F(VolumeFsTest, InDeveloperModeCreationUsesTheSameTokenHeaders) {
  UseDeveloperMode();
  ProcessResult r = RunPlugin({"volume-fs-create", "fast", "20", "4"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  auto sent = Service().RequestsTo("POST", "/v3/volumes/fs/create");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].scheme, "http");
  ExpectTokenHeaders(sent[0]);
}

TEST_F(VolumeFsTest, FlavorsStandBetweenEmptyLines) {
  ProcessResult r = RunPlugin({"volume-fs-flavors"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "\n{\"fsSizes\":[20,40,80,100,250,500,1000,2000,4000],\"fsIOPS\":[\"0.25\",\"2\",\"4\",\"10\"]}\n\n");
}

}  // namespace
}  // namespace zt::test
