// The containers service's REST interface under /v3: routes, their authentication, and the
// certificate refresh.
#pragma once

#include "certificate_authority.h"
#include "peer.h"
#include "reply.h"
#include "router.h"
#include "service_state.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace zt::emulator {

class ServiceApi {
 public:
  ServiceApi(ServiceState& state, const CertificateAuthority& authority, std::string serverCertPem);

  // nullopt when the path is not under /v3.
  std::optional<Reply> Handle(const std::string& method, const Target& target, const httplib::Request& request,
                              const Peer& peer) const;

  // The certificate answer: a new client certificate for the user and space, with the authority's
  // and the server's certificates and the registry host.
  Reply IssueCertificates(const std::string& user, const std::string& space) const;

 private:
  ServiceState& state_;
  const CertificateAuthority& authority_;
  std::string serverCertPem_;
};

// Token authentication shared by every interface of the emulator: both headers present and, when
// the state names them, equal to the expected token and space. nullopt when accepted.
std::optional<Reply> CheckTokenHeaders(const ServiceState& state, const httplib::Request& request);

}  // namespace zt::emulator
