// --format json on the listings, inspections and creations: what the service sent, as JSON, and
// nothing else on standard output, in any language and with colours asked for; failures on
// standard error.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A command line in JSON mode and the service answer it reads.
struct JsonCase {
  std::vector<std::string> args;
  std::string path;  // raw path, or the whole target when it holds "?"
  std::string body;  // as the service sends it
  std::string out;   // standard output expected
};

// Members in an order of their own, nesting, kinds the table never shows, a blank in a name.
const std::string kGroups = R"([{"Name": "web", "Id": "g1", "Port": 8080, "Routes": ["a.localhost"]},
  {"Id": "g2", "Name": "test a", "Extra": {"list": [1, 2.5, null, true], "empty": {}}}])";
const std::string kInstances = R"([{"Name": "web-1", "Id": "c1", "Group": {"Name": "web"}, "Ports": [80, 443]}])";
const std::string kAddresses =
    R"([{"IpAddress": "192.0.2.10", "Bindings": {"ContainerId": "c1"}}, {"IpAddress": "192.0.2.11"}])";
const std::string kVolumes = R"([{"volName": "data", "otherSpaceVisibility": ["s2", "s3"], "fsId": "fs1"}])";
const std::string kShares = R"([{"fsName": "fast", "iops": 0.25, "capacity": 20}, {"fsName": "big", "iops": 4}])";

// Every command of the mode, in German and with colours asked for: the output is the service's
// JSON, compact, members in the order sent, and nothing else.
const JsonCase kJsonCases[] = {
    {{"groups", "--format", "json"},
     "/v3/containers/groups",
     kGroups,
     "{\"Name\":\"web\",\"Id\":\"g1\",\"Port\":8080,\"Routes\":[\"a.localhost\"]}\n"
     "{\"Id\":\"g2\",\"Name\":\"test a\",\"Extra\":{\"list\":[1,2.5,null,true],\"empty\":{}}}\n"},
    // -q keeps its meaning: only the ids, each a JSON value (found as the table finds it; absent: null).
    {{"groups", "--format=json", "-q"},
     "/v3/containers/groups",
     R"([{"id": "g1"}, {"Name": "x"}, 7])",
     "\"g1\"\nnull\nnull\n"},
    // JSON but no list: no records.
    {{"groups", "--format", "json"}, "/v3/containers/groups", R"({"oops": 1})", ""},
    {{"group-inspect", "--format", "json", "web"},
     "/v3/containers/groups/web",
     "{\n  \"Name\": \"web\",\n  \"Memory\": 256\n}\n",
     "{\"Name\":\"web\",\"Memory\":256}\n"},
    {{"group-instances", "--format", "json", "web"},
     "/v3/containers/json?group=web",
     kInstances,
     "{\"Name\":\"web-1\",\"Id\":\"c1\",\"Group\":{\"Name\":\"web\"},\"Ports\":[80,443]}\n"},
    {{"ips", "--format", "json"},
     "/v3/containers/floating-ips?all=true",
     kAddresses,
     "{\"IpAddress\":\"192.0.2.10\",\"Bindings\":{\"ContainerId\":\"c1\"}}\n{\"IpAddress\":\"192.0.2.11\"}\n"},
    {{"ips", "-q", "--format", "json"},
     "/v3/containers/floating-ips?all=true",
     kAddresses,
     "\"192.0.2.10\"\n\"192.0.2.11\"\n"},
    {{"volumes", "--format", "json"},
     "/v3/volumes/json",
     kVolumes,
     "{\"volName\":\"data\",\"otherSpaceVisibility\":[\"s2\",\"s3\"],\"fsId\":\"fs1\"}\n"},
    {{"volumes", "--table", "--format", "json"},
     "/v3/volumes/json",
     kVolumes,
     "{\"volName\":\"data\",\"otherSpaceVisibility\":[\"s2\",\"s3\"],\"fsId\":\"fs1\"}\n"},
    {{"volume-inspect", "--format", "json", "data"},
     "/v3/volumes/data/json",
     R"({"volName": "data"})",
     "{\"volName\":\"data\"}\n"},
    {{"volume-inspect", "--format", "json", "data", "space2"},
     "/v3/volumes/space2/data/json",
     R"({"volName": "data"})",
     "{\"volName\":\"data\"}\n"},
    {{"volume-fs", "--format", "json"},
     "/v3/volumes/fs/json",
     kShares,
     "{\"fsName\":\"fast\",\"iops\":0.25,\"capacity\":20}\n{\"fsName\":\"big\",\"iops\":4}\n"},
    {{"volume-fs-inspect", "--format", "json", "fast"},
     "/v3/volumes/fs/fast/json",
     R"({"fsName": "fast", "iops": 2})",
     "{\"fsName\":\"fast\",\"iops\":2}\n"},
    {{"volume-fs-flavors", "--format", "json"},
     "/v3/volumes/fs/flavors/json",
     R"({"fsSizes": [20, 40], "fsIOPS": ["0.25", "2"]})",
     "{\"fsSizes\":[20,40],\"fsIOPS\":[\"0.25\",\"2\"]}\n"},
    {{"namespace-get", "--format", "json"},
     "/v3/registry/namespaces",
     R"({"namespace": "acme", "created": 1})",
     "{\"namespace\":\"acme\",\"created\":1}\n"},
};

class JsonOutput : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Home().Write(".skyloft/config.json", nlohmann::json{{"Locale", "de_DE"}}.dump());
  }
  ProcessResult RunJson(const std::vector<std::string>& args) {
    return RunPlugin(args, {.env = {{"SKYLOFT_COLOR", "true"}}});
  }
};

TEST_F(JsonOutput, EveryCommandPrintsWhatTheServiceSentAndNothingElse) {
  for (const JsonCase& c : kJsonCases) {
    Service().ClearOverrides();
    Service().Override({{"method", "GET"}, {"path", c.path}, {"status", 200}, {"body", c.body}});
    const ProcessResult r = RunJson(c.args);
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << line << Describe(r);
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.err, "") << line;
  }
}

TEST_F(JsonOutput, FailuresGoToStandardErrorWithoutColourAndLeaveStandardOutputEmpty) {
  const std::string boom = "FAILED\n\nboom\nDer Dienst hat mit 500 Internal Server Error geantwortet.\n\n\n";
  const struct {
    std::vector<std::string> args;
    std::string path;
    int status;
    std::string body;
    std::string err;
  } cases[] = {
      // A refusal keeps its status and message; the answer's body is shown as in text mode, and a body
      // that is not JSON is followed by the status (in German, as configured).
      {{"groups", "--format", "json"}, "/v3/containers/groups", 500, "boom", boom},
      {{"group-inspect", "--format", "json", "web"},
       "/v3/containers/groups/web",
       404,
       "gone",
       "FAILED\n\ngone\nDer Dienst hat mit 404 Not Found geantwortet.\n\n\n"},
      {{"group-instances", "--format", "json", "web"}, "/v3/containers/json?group=web", 500, "boom", boom},
      {{"ips", "-q", "--format", "json"}, "/v3/containers/floating-ips?all=true", 500, "boom", boom},
      {{"volumes", "--format", "json"}, "/v3/volumes/json", 500, "boom", boom},
      {{"volume-inspect", "--format", "json", "data"}, "/v3/volumes/data/json", 500, "boom", boom},
      {{"volume-fs", "--format", "json"}, "/v3/volumes/fs/json", 500, "boom", boom},
      {{"volume-fs-inspect", "--format", "json", "x"}, "/v3/volumes/fs/x/json", 500, "boom", boom},
      {{"volume-fs-flavors", "--format", "json"}, "/v3/volumes/fs/flavors/json", 500, "boom", boom},
      {{"namespace-get", "--format", "json"},
       "/v3/registry/namespaces",
       404,
       "none",
       "FAILED\n\nnone\nDer Dienst hat mit 404 Not Found geantwortet.\n\n\n"},
      {{"info", "--format", "json"}, "/v3/containers/usage", 500, "boom", boom},
      {{"info", "--format", "json"}, "/v3/containers/messages", 500, "boom", boom},
      // An accepted answer that is not JSON is no listing and no document; half a listing shows nothing.
      {{"groups", "-q", "--format", "json"}, "/v3/containers/groups", 200, kGroups + "[", ""},
      {{"group-inspect", "--format", "json", "web"}, "/v3/containers/groups/web", 200, "<html>Bad gateway</html>", ""},
      {{"namespace-get", "--format", "json"}, "/v3/registry/namespaces", 200, "acme", ""},
  };
  for (const auto& c : cases) {
    Service().ClearOverrides();
    Service().Override({{"method", "GET"}, {"path", c.path}, {"status", c.status}, {"body", c.body}});
    const ProcessResult r = RunJson(c.args);
    const std::string line = testing::PrintToString(c.args) + " " + c.path;
    EXPECT_EQ(r.status, 1) << line << Describe(r);
    EXPECT_EQ(r.out, "") << line;
    if (c.err.empty()) {
      // German, as configured: the message is translated, the banner and its plainness are not.
      EXPECT_THAT(r.err, StartsWith("FAILED\n")) << line;
      EXPECT_EQ(Lines(r.err).size(), 3u) << line << r.err;  // banner, message, empty line
    } else {
      EXPECT_EQ(r.err, c.err) << line;
    }
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << line << r.err;
  }
}

// A creation prints the service's answer once the thing exists: a script gets the new group's id,
// the address, the volume or the namespace without reading the report meant for people.
TEST_F(JsonOutput, CreationsPrintTheServicesAnswerAndNothingElse) {
  Service().Seed({{"namespace", ""}});
  Service().Override({{"method", "POST"},
                      {"path", "/v3/containers/groups"},
                      {"status", 201},
                      {"body", R"({"Id": "0c1d", "Warnings": ["low quota", 7]})"}});
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {{"group-create", "--format", "json", "--name", "web", "nginx"},
       "{\"Id\":\"0c1d\",\"Warnings\":[\"low quota\",7]}\n",
       ""},
      // The warning about a dropped port goes to standard error, in the configured language;
      // --format after the image is the container's command's.
      {{"group-create", "--format=json", "--name", "web", "-p", "8080:80", "busybox", "echo", "--format", "json"},
       "{\"Id\":\"0c1d\",\"Warnings\":[\"low quota\",7]}\n",
       "'--format' steht nach dem Image 'busybox' und wird daher als Teil seines Befehls an den Container übergeben. "
       "Um es als Option von 'group-create' zu verwenden, schreiben Sie es vor das Image.\n"
       "'8080:80' ist keine Portnummer: Es wird kein Port veröffentlicht. Geben Sie einen Port an, zum Beispiel -p 80.\n"},
      {{"ip-request", "--format", "json"}, "\"192.0.2.10\"\n", ""},
      {{"ip-request", "-q", "--format", "json"}, "\"192.0.2.11\"\n", ""},
      {{"volume-create", "--format", "json", "data"},
       "{\"hostPath\":\"/mnt/zt/default/data\",\"spaceGuid\":\"" + identity_.spaceGuid +
           "\",\"volName\":\"data\",\"fsId\":\"default\",\"otherSpaceVisibility\":[]}\n",
       ""},
      {{"namespace-set", "--format", "json", "acme_images"}, "{\"namespace\":\"acme_images\"}\n", ""},
  };
  for (const auto& c : cases) {
    const ProcessResult r = RunJson(c.args);
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << line << Describe(r);
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.err, c.err) << line;
  }
  const auto sent = Service().RequestsTo("POST", "/v3/containers/groups");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(sent[1].body)["Cmd"], nlohmann::json({"echo", "--format", "json"}));

  // A refusal: the message on standard error, nothing on standard output, nothing claimed.
  Service().Override({{"method", "POST"}, {"path", "/v3/volumes/create"}, {"status", 409}, {"body", "taken"}});
  const ProcessResult refused = RunJson({"volume-create", "--format", "json", "data"});
  EXPECT_EQ(refused.status, 1) << Describe(refused);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "FAILED\n\ntaken\nDer Dienst hat mit 409 Conflict geantwortet.\n\n\n");
}

TEST_F(JsonOutput, FormatValuesOtherThanJsonAndText) {
  Service().Seed({{"groups", nlohmann::json::array({{{"Id", "g1"}, {"Name", "web"}}})}});
  // "text" is the usual output, byte for byte.
  const ProcessResult plain = RunPlugin({"groups"});
  const ProcessResult text = RunPlugin({"groups", "--format", "text"});
  ASSERT_EQ(text.status, 0) << Describe(text);
  EXPECT_EQ(text.out, plain.out);

  const struct {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{"groups", "--format", "yaml"}, "invalid value \"yaml\" for flag -format: die Formate sind json und text"},
      {{"ips", "--format=JSON"}, "invalid value \"JSON\" for flag -format: die Formate sind json und text"},
      {{"group-inspect", "--format", "xml", "web"},
       "invalid value \"xml\" for flag -format: die Formate sind json und text"},
      {{"info", "--format"}, "flag needs an argument: -format"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = RunPlugin(c.args);
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 2) << line << Describe(r);
    EXPECT_EQ(r.out, "") << line;
    ASSERT_FALSE(Lines(r.err).empty()) << line;
    EXPECT_EQ(Lines(r.err)[0], c.firstLine) << line;
    EXPECT_THAT(r.err, HasSubstr("Usage of plugin_command:\n  -format string\n")) << line;
  }
  EXPECT_EQ(Service().RequestsTo("GET", "/v3/containers/groups").size(), 2u) << "only the two text runs";
}

// The inspections count their operands once their options are read: too few or too many is the
// usage failure of the command, in either format, before any request.
TEST_F(JsonOutput, InspectionsCountTheirOperandsAfterTheirOptions) {
  const std::vector<std::string> cases[] = {
      {"group-inspect", "a", "b"},
      {"group-inspect", "--format", "json"},
      {"group-inspect", "--format", "json", "a", "b"},
      {"volume-inspect", "a", "b", "c"},
      {"volume-inspect", "--format=json", "a", "b", "c"},
      {"volume-fs-inspect", "a", "b"},
      {"volume-fs-inspect", "--format", "text", "a", "b"},
  };
  for (const auto& args : cases) {
    const ProcessResult r = RunPlugin(args);
    const std::string line = testing::PrintToString(args);
    EXPECT_EQ(r.status, 1) << line << Describe(r);
    // The usage, in German; in JSON mode on standard error.
    EXPECT_THAT(r.out + r.err, HasSubstr("   skyloft zt " + args[0] + " ")) << line << Describe(r);
  }
  EXPECT_TRUE(Service().Requests().empty());
}

// Standard output carries JSON alone, whatever else the run says: before, a usage failure, an
// unknown word with its suggestion and the request trace went to standard output, and
// --format json after an operand printed the text table with status 0.
TEST_F(JsonOutput, UsageFailuresUnknownWordsAndTheTraceGoToStandardError) {
  Service().Seed({{"groups", nlohmann::json::array({{{"Id", "g1"}, {"Name", "web"}}})}});
  const struct {
    std::vector<std::string> args;
    std::string err;  // a part of standard error
  } failures[] = {
      {{"group-inspect", "web", "--format", "json"}, "skyloft zt group-inspect --format json web\n"},
      {{"groups", "extra", "--format", "json"}, "skyloft zt groups --format json extra\n"},
      {{"group-inspect", "--format", "json"}, "   skyloft zt group-inspect GROUP_NAME\n"},
      {{"grups", "--format", "json"}, "'grups'"},
  };
  for (const auto& c : failures) {
    const ProcessResult r = RunJson(c.args);
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << line << Describe(r);
    EXPECT_EQ(r.out, "") << line;
    EXPECT_THAT(r.err, HasSubstr(c.err)) << line;
  }
  EXPECT_TRUE(Service().Requests().empty());

  const std::string listing = RunJson({"groups", "--format", "json"}).out;
  ASSERT_THAT(listing, StartsWith("{")) << listing;
  for (const auto& [args, env] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"groups", "--format", "json"}, "true"}, {{"groups", "-v", "--format", "json"}, "false"}}) {
    const ProcessResult r = RunPlugin(args, {.env = {{"SKYLOFT_TRACE", env}}});
    const std::string line = testing::PrintToString(args);
    EXPECT_EQ(r.status, 0) << line << Describe(r);
    EXPECT_EQ(r.out, listing) << line;
    EXPECT_THAT(r.err, HasSubstr("HTTP Request Url:")) << line;
  }
}

// A space GUID that cannot name a folder fails every query of info, and every item of a batch,
// the same way: the user is told once, not once per query or item; in JSON mode on standard error.
TEST_F(JsonOutput, AFailureMetByEveryTaskIsToldOnce) {
  Home().WriteCfConfig(Service().HttpsUrl(), identity_,
                       {{"SpaceFields", {{"GUID", "a/b"}, {"Name", "dev"}, {"AllowSSH", true}}}});
  struct Case {
    std::vector<std::string> args;
    bool json;
  };
  for (const Case& c : std::vector<Case>{{{"info"}, false},
                                         {{"info", "--format", "json"}, true},
                                         {{"groups", "--format", "json"}, true},
                                         {{"group-remove", "web1", "web2"}, false},
                                         {{"ip-release", "192.0.2.10", "192.0.2.11"}, false}}) {
    const ProcessResult r = RunPlugin(c.args);
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << line << Describe(r);
    const std::string& told = c.json ? r.err : r.out;
    if (c.json) {
      EXPECT_EQ(r.out, "") << line;
    }
    std::size_t banners = 0;
    for (std::size_t at = told.find("FAILED"); at != std::string::npos; at = told.find("FAILED", at + 1)) ++banners;
    EXPECT_EQ(banners, 1u) << line << Describe(r);
  }
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(JsonOutput, TextsThatCouldDriveATerminalAreEscapedAndDecodeToWhatWasSent) {
  // Escaped by the service, and sent raw where JSON allows it (a raw ESC would make it no JSON):
  // ESC, DEL, a C1 control, a bidirectional override.
  const std::string escaped = R"([{"Name": "a\u001b[2J\u007f\u009b31m\u202eb日本"}])";
  const std::string raw =
      "[{\"Name\": \"a\\u001b[2J\x7f\xc2\x9b"
      "31m\xe2\x80\xae"
      "b日本\"}]";
  for (const std::string& body : {escaped, raw}) {
    Service().ClearOverrides();
    Service().Override({{"method", "GET"}, {"path", "/v3/containers/groups"}, {"status", 200}, {"body", body}});
    const ProcessResult r = RunJson({"groups", "--format", "json"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "{\"Name\":\"a\\u001b[2J\\u007f\\u009b31m\\u202eb日本\"}\n");
    EXPECT_EQ(nlohmann::json::parse(r.out)["Name"],
              "a\x1b[2J\x7f\xc2\x9b"
              "31m\xe2\x80\xae"
              "b日本");
  }
}

TEST_F(JsonOutput, InfoIsOneDocumentWithNamedKeysAndNumbersAsNumbers) {
  Service().Seed(
      {{"namespace", "acme_images"},
       {"environment", "eu-gb"},
       {"limits", {{"containers", 10}, {"floating_ips", -1}, {"memory_MB", 4096}, {"vcpu", 64}}},
       {"usage", {{"containers", 3}, {"floating_ips", 2}, {"memory_MB", 768}, {"running", 1}, {"vcpu", 3}}},
       {"version", {{"Version", "3.1.0"}, {"BuildId", "b42"}, {"BuildTime", "2026-05-01"}}},
       {"messages", nlohmann::json::array({{{"message", "Maintenance"}, {"created_date", "2026-12-01"}}})},
       {"ips", nlohmann::json::array({{{"IpAddress", "192.0.2.10"}, {"Bindings", {{"ContainerId", "c1"}}}},
                                      {{"IpAddress", "192.0.2.11"}, {"Bindings", {{"ContainerId", ""}}}}})}});
  const ProcessResult r = RunJson({"info", "--format", "json"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
  nlohmann::ordered_json info = nlohmann::ordered_json::parse(r.out);
  EXPECT_THAT(info["dateTime"].get<std::string>(), testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
  info.erase("dateTime");
  const nlohmann::ordered_json expected = {
      {"debugMode", "false"},
      {"ccsHost", Service().HttpsUrl()},
      {"registryHost", Service().HttpsUrl()},  // derived from a host without the containers-api label
      {"apiEndpoint", Service().HttpsUrl()},
      {"org", {{"name", identity_.orgName}, {"guid", identity_.orgGuid}}},
      {"space", {{"name", identity_.spaceName}, {"guid", identity_.spaceGuid}}},
      {"cliVersion", info["cliVersion"]},
      {"apiVersion", {{"Version", "3.1.0"}, {"BuildId", "b42"}, {"BuildTime", "2026-05-01"}}},
      {"namespace", "acme_images"},
      {"environment", "eu-gb"},
      {"limits", {{"containers", 10}, {"vcpu", 64}, {"memory_MB", 4096}, {"floating_ips", -1}}},
      {"usage", {{"containers", 3}, {"running", 1}, {"vcpu", 3}, {"memory_MB", 768}, {"floating_ips", 2}}},
      {"publicIPsBound", 1},
      {"messages", nlohmann::ordered_json::array({{{"created_date", "2026-12-01"}, {"message", "Maintenance"}}})},
  };
  EXPECT_EQ(info.dump(2), expected.dump(2));
  EXPECT_THAT(info["cliVersion"].get<std::string>(), testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
}

}  // namespace
}  // namespace zt::test
