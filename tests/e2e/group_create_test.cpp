// group-create against the emulated service: the request body, the checks made before sending,
// environment files and the closing report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

// Runs group-create and checks the JSON body it posts, the report it prints and the faults that
// stop it before sending. A test that expects success sets the service's reply with
// AnswerCreation, runs the plugin, then reads the posted body through SentBodies or OnlyBody. The
// reply is set once and serves all rounds of a loop, while recorded requests add up and are
// cleared before each round that uses OnlyBody. Tests of early faults clear nothing, so a single
// check at their end covers all their runs.
class GroupCreateTest : public PluginTest {
 protected:
  // The bodies of the creation requests the service received.
  std::vector<std::string> SentBodies() {
    std::vector<std::string> bodies;
    for (const auto& request : Service().RequestsTo("POST", "/v3/containers/groups")) bodies.push_back(request.body);
    return bodies;
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one. With no request it records the failure and returns null instead of
  // reading bodies[0]; with several it records the failure and returns the first.
  json OnlyBody() {
    auto bodies = SentBodies();
    EXPECT_EQ(bodies.size(), 1u);
    return bodies.empty() ? json() : json::parse(bodies[0]);
  }
  // The Id given here is the one the report must print, as in "(id: 0c1d)".
  void AnswerCreation(const json& answer) {
    Service().Override(
        {{"method", "POST"}, {"path", "/v3/containers/groups"}, {"status", 201}, {"body", answer.dump()}});
  }
};

TEST_F(GroupCreateTest, NameMemoryAndImageOnlySendTheDefaults) {
  AnswerCreation({{"Id", "0c1d"}, {"Warnings", json::array()}});
  ProcessResult r = RunPlugin({"group-create", "--name", "web", "-m", "512", "nginx"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // Comparing the whole list checks the number of requests and the exact text at once. Options
  // that were not given still appear, as null, "false" or an empty value, but Port, Route and
  // PublishAllPorts are absent. Memory is a number, while the instance counts and the two switches
  // are strings.
  EXPECT_EQ(
      SentBodies(),
      std::vector<std::string>{
          R"({"AntiAffinity":"false","Autorecovery":"false","Cmd":[],"CpuShares":1024,"Env":null,"Image":"nginx",)"
          R"("Memory":512,"Name":"web","NumberCpus":8,"NumberInstances":{"Desired":"2","Max":"2","Min":"1"},)"
          R"("Volumes":null,"WorkingDir":""})"});
  // The empty Warnings array adds no line. A filled one would take the third line, ahead of
  // "Created group", as EveryOptionReachesTheBody shows.
  EXPECT_EQ(r.out,
            "OK\n"
            "Group creation was requested.\n"
            "Created group \"web\" (id: 0c1d).\n"
            "Minimum container instances: 1\n"
            "Maximum container instances: 2\n"
            "Desired container instances: 2\n");
  auto sent = Service().RequestsTo("POST", "/v3/containers/groups");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].clientCertificateVerified);
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].Header("Accept"), "application/json");
  EXPECT_FALSE(sent[0].HasHeader("X-API-Key"));
}

TEST_F(GroupCreateTest, CountsAreNormalisedAndTheReportShowsThemAsSent) {
  // The closing text holds the three values in the order of the report, minimum, maximum, desired,
  // while the JSON object is compared by key.
  struct Case {
    std::vector<std::string> counts;
    json sent;
    std::string closing;
  };
  // The defaults are 1, 2 and 2 for min, max and desired. With --max 1 the default desired count
  // drops to 1; with --desired 3 the default maximum rises to 3. When both are given the maximum
  // wins: "07" is read as 7, then cut to 5. A minimum of -1 passes unchanged. Empty desired and
  // min values leave out all three counts, Max included, so the closing text is just the two
  // joining spaces.
  const std::vector<Case> cases = {
      {{"--max", "1"}, {{"Desired", "1"}, {"Max", "1"}, {"Min", "1"}}, "1 1 1"},
      {{"--desired", "'3'"}, {{"Desired", "3"}, {"Max", "3"}, {"Min", "1"}}, "1 3 3"},
      {{"--desired", "\"07\"", "--max", "+5", "--min", "-1"},
       {{"Desired", "5"}, {"Max", "5"}, {"Min", "-1"}},
       "-1 5 5"},
      {{"--desired", "", "--min", ""}, json::object(), "  "},
  };
  AnswerCreation({{"Id", "0c1d"}});
  for (const Case& c : cases) {
    Service().ClearRequests();
    std::vector<std::string> args = {"group-create", "--name", "web"};
    args.insert(args.end(), c.counts.begin(), c.counts.end());
    args.push_back("nginx");
    ProcessResult r = RunPlugin(args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(OnlyBody()["NumberInstances"], c.sent) << c.closing;
    auto lines = Lines(r.out);
    // Must hold before the lines are indexed: three lines of heading, then the three counts at 3,
    // 4 and 5. The reply carries no warnings, which would shift them.
    ASSERT_EQ(lines.size(), 6u) << r.out;
    // Skips the two characters of ": " to keep the value alone, so "Maximum container instances:
    // 3" gives "3".
    EXPECT_EQ(lines[3].substr(lines[3].find(": ") + 2) + " " + lines[4].substr(lines[4].find(": ") + 2) + " " +
                  lines[5].substr(lines[5].find(": ") + 2),
              c.closing);
  }
}

TEST_F(GroupCreateTest, FaultsEndBeforeAnyRequestWithTheFirstFaultsMessage) {
  const std::string flavors =
      "The configuration request was not valid. Allowed memory configurations in MB are:\n"
      "[64 128 256 512 1024 2048 4096 8192 16384]\nTry again.";
  const std::string volume = "Invalid '--volume' or '-v' option syntax. Try again.";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The third case has two faults, no name and a memory of 100, and must report the name, which
  // fixes the order of those checks. The volume cases cover a missing colon, an empty part before
  // it, and an empty part after it in the second of two volumes, so a valid first volume does not
  // end the check.
  const std::vector<Case> cases = {
      {{"--name", "w", "--min", "x", "nginx"}, "max, min, desired value has to be a number"},
      {{"--name", "w", "--desired", "2.5", "nginx"}, "max, min, desired value has to be a number"},
      {{"-m", "100", "nginx", "sh"}, "Specify a name for your group by using the '--name' option and try again."},
      {{"--name", "w", "-v", "novolume", "nginx"}, volume},
      {{"--name", "w", "--volume", ":/data", "nginx"}, volume},
      {{"--name", "w", "-v", "vol:/data", "-v", "vol:", "nginx"}, volume},
      {{"--name", "w", "-m", "100", "nginx"}, flavors},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"group-create"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunPlugin(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, "FAILED\n" + c.message + "\n\n") << c.args[1];
  }
  // The image is the one operand group-create needs: without it, the usage of group-create.
  ProcessResult noImage = RunPlugin({"group-create", "--name", "w", "-m", "512"});
  EXPECT_EQ(noImage.status, 1) << Describe(noImage);
  // The output starts with the usage text itself, without the FAILED line of the cases above.
  EXPECT_EQ(noImage.out.rfind("Incorrect Usage.\n", 0), 0u) << noImage.out;
  EXPECT_NE(noImage.out.find("   skyloft zt group-create --name GROUP_NAME"), std::string::npos) << noImage.out;
  // No request was cleared, so this covers every case above and the run without an image.
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(GroupCreateTest, EnvironmentFilesAndValuesMergeInOrder) {
  Home().Write("one.env", "A=1\n# comment\nB=two words \n");
  Home().Write("two.env", "C=3\r\n");
  AnswerCreation({{"Id", "0c1d"}});
  ProcessResult r = RunPlugin({"group-create", "--name", "w", "--env-file", "one.env", "-e", "D=4", "--env-file",
                               Home().Path("two.env"), "--env", "E=5", "nginx"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // Entries from files come first, in file order, then the -e and --env values: D=4 follows C=3
  // although it was given before two.env. The comment line is dropped and the carriage return is
  // cut off, but the trailing space of "two words " belongs to the value and stays.
  EXPECT_EQ(OnlyBody()["Env"], json({"A=1", "B=two words ", "C=3", "D=4", "E=5"}));
}

TEST_F(GroupCreateTest, UnusableEnvironmentFileFailsAndNoGroupIsCreated) {
  Home().Write("good.env", "A=1\n");
  Home().Write("bad.env", "A=1\nB =2\n");
  // With a successful reply in place, a request sent by mistake would create the group and show up
  // as status 0, not as some other failure.
  AnswerCreation({{"Id", "0c1d"}});
  struct Case {
    std::vector<std::string> files;
    std::string message;
  };
  // In "B =2" the space before the equals sign becomes part of the variable name, hence the quoted
  // 'B ' in the message.
  const std::vector<Case> cases = {
      {{"missing.env"}, "open missing.env: No such file or directory"},
      {{"bad.env"}, "poorly formatted environment: variable 'B ' has white spaces"},
      // A good file does not make up for a bad one after it.
      {{"good.env", "missing.env"}, "open missing.env: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"group-create", "--name", "w"};
    // The option is repeated for each file, which keeps the order of the case's list.
    for (const std::string& file : c.files) args.insert(args.end(), {"--env-file", file});
    args.insert(args.end(), {"-e", "D=4", "nginx"});
    ProcessResult r = RunPlugin(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, "FAILED\n" + c.message + "\n\n");
  }
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(GroupCreateTest, EveryOptionReachesTheBody) {
  // The warnings mix a string, a number and null on purpose, to pin down how each is printed.
  AnswerCreation({{"Id", "0c1d"}, {"Warnings", {"low quota", 7, nullptr}}});
  ProcessResult r = RunPlugin({"group-create",
                               "--name",
                               "w",
                               "-n",
                               "web",
                               "-d",
                               "example.localhost",
                               "-m",
                               "1024",
                               "-p",
                               "8080",
                               "-P",
                               "--auto",
                               "--anti",
                               "-v",
                               "vol:/data",
                               "--volume",
                               "logs:/var/log",
                               "--bind",
                               "my-app",
                               "ns/web:1",
                               "sh",
                               "-c",
                               "run it"},
                              {.env = {{"API_KEY", "key-123"}}});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const json body = OnlyBody();
  // This image gets the service's address in front, whereas plain "nginx" in the first test is
  // sent as given.
  EXPECT_EQ(body["Image"], Service().HttpsUrl() + "/ns/web:1");
  // The words after the image are the container's command, so "-c" is not read as an option of
  // group-create and "run it" stays one argument.
  EXPECT_EQ(body["Cmd"], json({"sh", "-c", "run it"}));
  EXPECT_EQ(body["Memory"], 1024);
  // The CPU count follows the memory: 16 for 1024 here, 8 for 512 in the first test.
  EXPECT_EQ(body["NumberCpus"], 16);
  EXPECT_EQ(body["Port"], 8080);
  EXPECT_EQ(body["PublishAllPorts"], "true");
  EXPECT_EQ(body["Autorecovery"], "true");
  EXPECT_EQ(body["AntiAffinity"], "true");
  EXPECT_EQ(body["Volumes"], json({"vol:/data", "logs:/var/log"}));
  // The host from -n and the domain from -d are joined into one object;
  // OptionalPartsStayOutWhenIncomplete covers a host alone.
  EXPECT_EQ(body["Route"], json({{"domain", "example.localhost"}, {"host", "web"}}));
  EXPECT_EQ(body["SkyloftApp"], "my-app");
  // API_KEY is set in the plugin's own environment. It leaves as a header below and must not turn
  // up among the container's variables.
  EXPECT_EQ(body["Env"], nullptr);
  auto sent = Service().RequestsTo("POST", "/v3/containers/groups");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("X-API-Key"), "key-123");
  EXPECT_EQ(sent[0].Header("X-CF-Token"), identity_.AccessToken());
  // Index 2 is the line after the request was confirmed. The list is printed in brackets,
  // separated by spaces, with null as <nil>.
  EXPECT_EQ(Lines(r.out).at(2), "[low quota 7 <nil>]") << r.out;
}

TEST_F(GroupCreateTest, OptionalPartsStayOutWhenIncomplete) {
  AnswerCreation({{"Id", "0c1d"}});
  // A host name without a domain, a port that is not a number, an application without a key.
  ProcessResult r = RunPlugin({"group-create", "--name", "w", "-n", "web", "-p", "http", "--bind", "my-app", "ubuntu"},
                              {.env = {{"API_KEY", std::nullopt}}});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const json body = OnlyBody();
  // Asks with contains because operator[] on a const json requires the key to exist.
  EXPECT_FALSE(body.contains("Route"));
  // A port that is not a number does not fail the command; it is sent as 0.
  EXPECT_EQ(body["Port"], 0);
  EXPECT_EQ(body["Image"], Service().HttpsUrl() + "/ubuntu");
  // Without the key neither header is sent, not even the token, although --bind was given.
  EXPECT_FALSE(Service().Requests().at(0).HasHeader("X-API-Key"));
  EXPECT_FALSE(Service().Requests().at(0).HasHeader("X-CF-Token"));
  EXPECT_EQ(r.out.find("route"), std::string::npos) << r.out;
}

// A port the request drops is named after the report, which stays as it was: all but the last
// of several, and one that is no number (the request then publishes port 0). The body is the same
// as without the warnings.
TEST_F(GroupCreateTest, DroppedPortsAreNamedAfterTheReport) {
  AnswerCreation({{"Id", "0c1d"}});
  const std::string report =
      "OK\nGroup creation was requested.\nCreated group \"w\" (id: 0c1d).\nMinimum container instances: 1\n"
      "Maximum container instances: 2\nDesired container instances: 2\n";
  const std::string german =
      "OK\nDie Erstellung der Gruppe wurde angefordert.\nGruppe \"w\" erstellt (ID: 0c1d).\n"
      "Min. Containerinstanzen: 1\nMax. Containerinstanzen: 2\nGewünschte Containerinstanzen: 2\n";
  struct Case {
    std::string locale;
    std::vector<std::string> ports;
    int port;
    std::string out;
  };
  // "8080:80" is not split into a pair of ports; as a whole it is no number, so 0 is sent. -p and
  // --publish fill the same list, where the last entry counts even when it is unusable: 80, 81,
  // http sends 0, not 81. That case prints both notes, the ignored ports first.
  const std::vector<Case> cases = {
      {"", {"-p", "80"}, 80, report},
      {"",
       {"-p", "8080:80"},
       0,
       report + "'8080:80' is not a port number: no port is published. Give one port, for example -p 80.\n"},
      {"",
       {"-p", "80", "--publish", "443"},
       443,
       report + "Only one port is published: '443', the last one given. Ignored: '80'.\n"},
      {"",
       {"-p", "80", "-p", "81", "-p", "http"},
       0,
       report + "Only one port is published: 'http', the last one given. Ignored: '80', '81'.\n"
                "'http' is not a port number: no port is published. Give one port, for example -p 80.\n"},
      {"de_DE",
       {"-p", "8080:80"},
       0,
       german + "'8080:80' ist keine Portnummer: Es wird kein Port veröffentlicht. Geben Sie einen Port an, zum "
                "Beispiel -p 80.\n"},
  };
  for (const Case& c : cases) {
    Service().ClearRequests();
    // Sets the locale anew in each round, so the German case cannot affect others if the list is
    // reordered.
    Home().Write(".skyloft/config.json", nlohmann::json{{"Locale", c.locale}}.dump());
    std::vector<std::string> args = {"group-create", "--name", "w"};
    args.insert(args.end(), c.ports.begin(), c.ports.end());
    args.push_back("nginx");
    ProcessResult r = RunPlugin(args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(OnlyBody()["Port"], c.port) << c.ports.back();
    EXPECT_EQ(r.out, c.out);
    // The notes about dropped ports go to standard output together with the report, so the error
    // stream has to stay empty.
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(GroupCreateTest, RefusedCreationEndsThroughTheStandardCall) {
  Service().Override({{"method", "POST"}, {"path", "/v3/containers/groups"}, {"status", 409}, {"body", "exists"}});
  ProcessResult r = RunPlugin({"group-create", "--name", "w", "nginx"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  // The reply's body is plain text, not JSON, and is printed as it came, followed by a line with
  // the status code and its reason.
  EXPECT_EQ(r.out, "FAILED\n\nexists\nThe service answered 409 Conflict.\n\n\n");
}

}  // namespace
}  // namespace zt::test
