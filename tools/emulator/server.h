// Puts the interfaces on the wire: HTTPS (client certificate asked for, not required) and plain
// HTTP (developer mode and the control interface), both on one loopback address.
#pragma once

#include "certificate_authority.h"
#include "control_api.h"
#include "service_api.h"
#include "service_state.h"
#include "traffic.h"

#include <httplib.h>

#include <memory>
#include <string>

namespace zt::emulator {

struct ServerOptions {
  std::string address;
  int httpsPort = 8443;
  int httpPort = 8080;
};

class EmulatorServer {
 public:
  EmulatorServer(const CertificateAuthority& authority, const IssuedCertificate& serverCertificate);

  // Binds both ports; throws std::runtime_error naming the port that could not be bound.
  void Bind(const ServerOptions& options);
  // Serves until Stop; blocks.
  void Run();
  void Stop();

  // The log and overrides, shared with the hand-written ports beside the server.
  Traffic& RecordedTraffic() { return traffic_; }

 private:
  void Serve(const httplib::Request& request, httplib::Response& response, bool tls);

  ServiceState state_;
  Traffic traffic_;
  ServiceApi service_;
  ControlApi control_;
  std::unique_ptr<httplib::SSLServer> https_;
  std::unique_ptr<httplib::Server> http_;
  // The listening sockets, known from the socket-options hook, so their backlog can be raised.
  int httpsSocket_ = -1;
  int httpSocket_ = -1;
};

}  // namespace zt::emulator
