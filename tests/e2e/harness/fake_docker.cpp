/*
 * Puts an executable shell script named docker into a folder and exchanges files with it. Answer
 * and Hang write what the script should do into a folder per word, the script stores what it was
 * called with in numbered call folders, and Calls and HangingCall read those records back. The
 * state folder is the only link between the two sides, so file names and formats here and in the
 * script text must change together. Answers have to be set before the call they are meant for.
 */
#include "e2e/harness/fake_docker.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zt::test {
namespace {

// A failed open makes the write fail as well, so the one check afterwards covers both.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A missing file reads as empty, the same as a file without content.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Treats NUL as a terminator, not a separator: "a", NUL, "b", NUL gives two parts and no empty
// third. Empty parts in between are kept, so an empty argument is not lost.
std::vector<std::string> SplitNul(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Paths are single-quoted into the script; the folders come from mkdtemp and hold no quote.
std::string Script(const std::string& stateDir) {
  // Descriptors are listed first, before the script opens files of its own. The answer is that of
  // the first argument which consists of letters, digits, "_" or "-" and has a folder; otherwise
  // the default applies. The hanging file is written under another name and moved into place, so a
  // reader never sees half of it, and it appears after the call is recorded and the trap is set.
  // Without a trap status, exec lets sleep take over the shell's process id, so the recorded id
  // stays valid.
  return "#!/bin/sh\n"
         "# Stand-in for the docker client: records the call, then answers as the test configured.\n"
         "fds=$(for f in /proc/$$/fd/*; do printf '%s %s\\n' \"${f##*/}\" \"$(readlink \"$f\")\"; done)\n"
         "state='" +
         stateDir +
         "'\n"
         "n=$(( $(cat \"$state/count\" 2>/dev/null || echo 0) + 1 ))\n"
         "echo \"$n\" > \"$state/count\"\n"
         "call=\"$state/call-$n\"\n"
         "mkdir -p \"$call\"\n"
         ": > \"$call/args\"\n"
         "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$call/args\"; done\n"
         "env -0 > \"$call/env\"\n"
         "printf '%s\\n' \"$fds\" > \"$call/fds\"\n"
         "cat > \"$call/stdin\"\n"
         "if [ $# -gt 0 ]; then eval \"last=\\${$#}\"; if [ -d \"$last\" ]; then\n"
         "  cp -R \"$last\" \"$call/context\"; stat -c %a \"$last\" > \"$call/context-mode\"; fi; fi\n"
         "answer=\"$state/answers/default\"\n"
         "for a in \"$@\"; do\n"
         "  case \"$a\" in *[!A-Za-z0-9_-]*|'') continue ;; esac\n"
         "  if [ -d \"$state/answers/$a\" ]; then answer=\"$state/answers/$a\"; break; fi\n"
         "done\n"
         // A docker that handles the signal sleeps in short steps: the shell runs its trap when
         // the command in front ends, so whenever the signal comes it ends within a step.
         "if [ -f \"$answer/hang\" ]; then\n"
         "  trapped=$(cat \"$answer/hang\")\n"
         "  if [ -n \"$trapped\" ]; then\n"
         "    trap 'exit '\"$trapped\" TERM INT HUP\n"
         "    echo \"$$ $PPID\" > \"$state/hanging.new\"; mv \"$state/hanging.new\" \"$state/hanging\"\n"
         "    while :; do sleep 0.1; done\n"
         "  fi\n"
         "  echo \"$$ $PPID\" > \"$state/hanging.new\"; mv \"$state/hanging.new\" \"$state/hanging\"\n"
         "  exec sleep 600\n"
         "fi\n"
         "[ -f \"$answer/stdout\" ] && cat \"$answer/stdout\"\n"
         "[ -f \"$answer/stderr\" ] && cat \"$answer/stderr\" >&2\n"
         "exit \"$(cat \"$answer/status\" 2>/dev/null || echo 0)\"\n";
}

}  // namespace

FakeDocker::FakeDocker(const std::string& root) : binDir_(root + "/bin"), stateDir_(root + "/docker") {
  std::filesystem::create_directories(binDir_);
  // The default folder starts out empty, which the script answers with no output and status 0, so
  // a test may skip Answer.
  std::filesystem::create_directories(stateDir_ + "/answers/default");
  const std::string script = binDir_ + "/docker";
  WriteText(script, Script(stateDir_));
  // A file created through a stream has no execute permission, and without it the script could not
  // be started by name.
  chmod(script.c_str(), 0755);
}

void FakeDocker::Answer(int status, const std::string& out, const std::string& err) {
  Answer("default", status, out, err);
}

// The word has to be a whole argument of letters, digits, "_" or "-", such as "build", since the
// script skips others. A hang set for the same word stays in force, because the script looks for
// it before it prints anything.
void FakeDocker::Answer(const std::string& word, int status, const std::string& out, const std::string& err) {
  const std::string dir = stateDir_ + "/answers/" + word;
  std::filesystem::create_directories(dir);
  WriteText(dir + "/status", std::to_string(status));
  WriteText(dir + "/stdout", out);
  WriteText(dir + "/stderr", err);
}

// With a status, the script exits with it on TERM, INT or HUP. Without one the file is left empty,
// and the call sleeps with no trap of its own.
void FakeDocker::Hang(const std::string& word, std::optional<int> trappedStatus) {
  const std::string dir = stateDir_ + "/answers/" + word;
  std::filesystem::create_directories(dir);
  WriteText(dir + "/hang", trappedStatus ? std::to_string(*trappedStatus) : "");
  // Drops the record of an earlier hanging call, which HangingCall would otherwise report as the
  // new one.
  std::filesystem::remove(stateDir_ + "/hanging");
}

// Gives nothing until the file exists and holds both numbers, so a test can poll it to learn when
// the call has begun to hang.
std::optional<FakeDocker::Running> FakeDocker::HangingCall() const {
  std::ifstream in(stateDir_ + "/hanging");
  Running running;
  if (!(in >> running.pid >> running.parentPid)) return std::nullopt;
  return running;
}

// A call's folder appears before its files are filled, so read it after the call has ended or has
// been reported as hanging.
std::vector<DockerCall> FakeDocker::Calls() const {
  std::vector<DockerCall> calls;
  // The script counts from 1 without gaps, so the first missing folder marks the end.
  for (int n = 1;; ++n) {
    const std::string dir = stateDir_ + "/call-" + std::to_string(n);
    if (!std::filesystem::exists(dir)) break;
    DockerCall call;
    call.args = SplitNul(ReadText(dir + "/args"));
    for (const std::string& entry : SplitNul(ReadText(dir + "/env"))) {
      size_t eq = entry.find('=');
      // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
      if (eq != std::string::npos) call.env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    call.stdinData = ReadText(dir + "/stdin");
    // Present when the last argument was a folder. The path leads to the script's copy, which
    // remains if the caller deletes the original; the mode was taken from the original.
    if (std::filesystem::exists(dir + "/context")) {
      call.context = dir + "/context";
      call.contextMode = ReadText(dir + "/context-mode");
      while (!call.contextMode.empty() && call.contextMode.back() == '\n') call.contextMode.pop_back();
    }
    std::istringstream fds(ReadText(dir + "/fds"));
    for (std::string line; std::getline(fds, line);) {
      size_t space = line.find(' ');
      // A line such as "1 /tmp/my file" is cut at its first space, giving descriptor 1 and a
      // target that keeps its own spaces.
      if (space != std::string::npos) call.openFiles[std::stoi(line.substr(0, space))] = line.substr(space + 1);
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace zt::test
