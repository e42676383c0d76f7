#include "metadata_request.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

extern char** environ;

namespace zt::host {

namespace {

// A self-description is a few kilobytes; a plug-in that prints without end is not answering.
constexpr std::size_t kMaxMetadataSize = 16 * 1024 * 1024;

// Reads until the end of the output or the size limit; false when the limit was passed.
bool ReadAllFrom(int fd, std::string& text) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxMetadataSize) return false;
  }
}

bool EndedWithStatusZero(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::string> RequestMetadata(const std::string& plugin) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  char* const argv[] = {const_cast<char*>(plugin.c_str()), const_cast<char*>("SendMetadata"), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, plugin.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return std::nullopt;
  }
  std::string metadata;
  const bool complete = ReadAllFrom(pipeEnds[0], metadata);
  // Closing our end first: a plug-in still writing past the limit then ends instead of blocking.
  ::close(pipeEnds[0]);
  const bool answered = EndedWithStatusZero(child);
  if (!complete || !answered) return std::nullopt;
  return metadata;
}

}  // namespace zt::host
