// What the emulator knows about the other end of a request: the channel and the client certificate.
#pragma once

#include <httplib.h>

#include <string>

namespace zt::emulator {

struct Peer {
  bool tls = false;
  bool certificate = false;  // presented at the handshake
  bool verified = false;     // presented and signed by the emulator's authority
  std::string user;          // subject CN
  std::string space;         // subject OU
};

Peer PeerOf(const httplib::Request& request, bool tls);

// The request's headers that the client sent (the server library adds address entries of its own).
std::vector<std::pair<std::string, std::string>> SentHeaders(const httplib::Request& request);

}  // namespace zt::emulator
