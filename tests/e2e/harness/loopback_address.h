// Hands each test process a loopback address of its own (127.0.0.N), so that emulators of tests
// that ctest runs in parallel can all listen on the fixed port 8443.
#pragma once

#include <string>

namespace zt::test {

class LoopbackAddress {
 public:
  // Claims an address, starting the search at a slot derived from the seed (e.g. the test name).
  // The claim is an exclusive lock on a file in the temporary folder, released by the destructor
  // or when the process ends. Throws when every address is taken.
  explicit LoopbackAddress(const std::string& seed);
  ~LoopbackAddress();
  LoopbackAddress(const LoopbackAddress&) = delete;
  LoopbackAddress& operator=(const LoopbackAddress&) = delete;

  const std::string& Address() const { return address_; }
  // Gives this address up (e.g. because something outside the tests uses its port) and claims
  // the next free one.
  void Skip();

 private:
  void ClaimFrom(int slot);
  void Release();

  int slot_ = -1;
  int lockFd_ = -1;
  std::string address_;
};

}  // namespace zt::test
