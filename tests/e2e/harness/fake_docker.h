// A stand-in for the docker client: a shell script placed first on PATH that records every call
// (arguments, environment, standard input, inherited descriptors) and answers with a configured output and exit status.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zt::test {

struct DockerCall {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string stdinData;
  std::map<int, std::string> openFiles;  // descriptor -> what it points to, as the call started
  // When the last argument named a folder (a build context): a copy of it, taken during the call,
  // and the folder's permission bits ("700"). Empty otherwise.
  std::string context;
  std::string contextMode;

  bool HasEnv(const std::string& name) const { return env.count(name) != 0; }
};

class FakeDocker {
 public:
  // Writes root/bin/docker; the calls are recorded below root/docker.
  explicit FakeDocker(const std::string& root);

  const std::string& BinDir() const { return binDir_; }

  // The answer of every call that names no configured word.
  void Answer(int status, const std::string& out = "", const std::string& err = "");
  // The answer of calls that have `word` among their arguments (e.g. "info", "login", "ps"); the
  // first argument that is a configured word decides.
  void Answer(const std::string& word, int status, const std::string& out = "", const std::string& err = "");

  // Calls that have `word` among their arguments never answer on their own: with no trapped
  // status the call waits until a signal ends it; with one, SIGTERM, SIGINT and SIGHUP end the
  // call with that status. Either way HangingCall() names it once it waits.
  void Hang(const std::string& word, std::optional<int> trappedStatus = std::nullopt);
  // The process ID of the hanging call and of its parent (the program that started docker), once
  // a call is hanging.
  struct Running {
    int pid = 0;
    int parentPid = 0;
  };
  std::optional<Running> HangingCall() const;

  // Calls in the order they were made.
  std::vector<DockerCall> Calls() const;

 private:
  std::string binDir_;
  std::string stateDir_;
};

}  // namespace zt::test
