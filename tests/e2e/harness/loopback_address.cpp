/*
 * Claims one of 253 loopback addresses by holding an flock on a lock file named after it. The
 * constructor hashes the seed to a starting slot, and ClaimFrom probes from there, wrapping round,
 * until a lock succeeds. The open descriptor in lockFd_ is the claim itself, so Release gives the
 * address up just by closing it.
 */
#include "e2e/harness/loopback_address.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace zt::test {
namespace {

// 127.0.0.1 is left to tests that reach the emulator as containers-api.localhost.
constexpr int kFirstHost = 2;
constexpr int kHostCount = 253;  // 2..254

std::string LockFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-e2e-addresses";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

LoopbackAddress::LoopbackAddress(const std::string& seed) {
  ClaimFrom(static_cast<int>(std::hash<std::string>{}(seed) % kHostCount));
}

LoopbackAddress::~LoopbackAddress() { Release(); }

void LoopbackAddress::Skip() {
  int next = (slot_ + 1) % kHostCount;
  Release();
  ClaimFrom(next);
}

void LoopbackAddress::ClaimFrom(int slot) {
  const std::string folder = LockFolder();
  for (int i = 0; i < kHostCount; ++i) {
    int candidate = (slot + i) % kHostCount;
    std::string address = "127.0.0." + std::to_string(kFirstHost + candidate);
    int fd = open((folder + "/" + address + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      slot_ = candidate;
      lockFd_ = fd;
      address_ = address;
      return;
    }
    close(fd);
  }
  throw std::runtime_error("every loopback address for the emulator is taken");
}

void LoopbackAddress::Release() {
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
}

}  // namespace zt::test
