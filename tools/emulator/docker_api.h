// The few Docker Engine API calls that `docker version` and `docker ps` make, answered from the
// service's containers, so that the docker client can be pointed at the emulator.
#pragma once

#include "peer.h"
#include "reply.h"
#include "router.h"
#include "service_state.h"

#include <httplib.h>

#include <optional>

namespace zt::emulator {

// nullopt when the path is not one of the engine calls. Over TLS a client certificate of ours is
// required, as the engine endpoint of the real service does; on the plain port the token headers.
std::optional<Reply> HandleDocker(const ServiceState& state, const std::string& method, const Target& target,
                                  const httplib::Request& request, const Peer& peer);

}  // namespace zt::emulator
