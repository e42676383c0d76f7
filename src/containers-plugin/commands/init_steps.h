// The parts of `init` that live in their own files: fetching and storing the client certificates
// (init_certs.cpp) and what `init` leaves for the user's shell (init_shell.cpp).
#pragma once

#include <string>

#include "containers-plugin/run_context.h"

namespace zt {

// Where the stored certificates are, and the registry the service names with them.
struct StoredCerts {
  std::string caPath;
  std::string certPath;
  std::string keyPath;
  std::string regHost;
};

// The certificate set of the service's answer.
struct CertificateSet {
  std::string caCert;
  std::string serverCert;
  std::string userCert;
  std::string userKey;
  std::string regHost;
};

// Decodes the answer; any field missing, not a text or (except the registry) empty means the set
// is unusable, and an answer that is not JSON is none: both end the command.
CertificateSet DecodeCertificateSet(const std::string& body, UI& ui);

// Asks the service for a new certificate set (PUT apiBase/tlskey/refresh with the run's token
// headers and no certificate), stores it in the default certificate folder and in the folder of
// the API host and space, and reports the outcome. Every failure ends the command.
StoredCerts FetchClientCertificates(const std::string& apiBase, const RunContext& run);

// The address docker is pointed at.
struct DockerEndpoint {
  std::string host;
  std::string port;
};

// Writes the script that runs docker against the service with the stored certificates.
void WriteDockerWrapper(const StoredCerts& certs, const DockerEndpoint& endpoint, UI& ui);

// The two ways to use docker with the service, with the shell lines that point docker at it.
void SayUsageInstructions(const DockerEndpoint& endpoint, const std::string& certDir, UI& ui);

}  // namespace zt
