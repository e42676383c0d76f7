// The service as a broken or malicious one answers, on a plain port of its own: a request that
// matches an override is answered from it byte by byte (any reason phrase, stalls, a body streamed
// to any size); every other request is passed on to the service's plain port and its answer
// relayed, so that a command meets the one hostile answer among ordinary ones.
// Beside it, a foreign origin: a port that only records what reaches it (a redirect's target, to
// show which headers would have been handed to another host) and answers "[]".
#pragma once

#include "raw_listener.h"
#include "traffic.h"

#include <string>
#include <utility>

namespace zt::emulator {

class HostileApi {
 public:
  HostileApi(Traffic& traffic, std::string serviceAddress, int servicePort)
      : traffic_(traffic), serviceAddress_(std::move(serviceAddress)), servicePort_(servicePort) {}

  void Handle(const RawRequest& request, RawConnection& connection) const;

 private:
  // Writes the canned answer; true when it has a stray answer after it and the connection's next
  // request had arrived before the stray could be written (which then is not).
  bool Answer(const Override& canned, RawConnection& connection) const;
  void Relay(const RawRequest& request, RawConnection& connection) const;

  Traffic& traffic_;
  std::string serviceAddress_;
  int servicePort_;
};

void AnswerAsForeignOrigin(Traffic& traffic, const RawRequest& request, RawConnection& connection);

}  // namespace zt::emulator
