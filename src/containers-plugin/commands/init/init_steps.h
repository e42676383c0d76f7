// The parts of `init` that live in their own files: fetching and storing the client certificates
// (init_certs.cpp) and what `init` leaves for the user's shell (init_shell.cpp).
#pragma once

#include <string>

#include "containers-plugin/state/run_context.h"
#include "platform/filesystem.h"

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

// Makes the plug-in's folder when it is missing (private to its user), takes the lock that
// serialises the inits of one home (held until the returned object goes) and checks every
// credential folder init will write in: one that another user owns or can write in ends the
// command, naming it, before anything is asked or written. Temporaries a killed init left behind
// are removed.
platform::FolderLock PrepareCredentialFolders(const RunContext& run);

// Asks the service for a new certificate set (PUT apiBase/tlskey/refresh with the run's token
// headers and no certificate), checks that the set can work (the CA and the client certificate
// parse, the key belongs to the certificate) and stores it, as one unit, in the folder of the API
// host and space and in the default certificate folder, then reports the outcome. Every failure
// ends the command and leaves the stored sets as they were. Call it under PrepareCredentialFolders.
StoredCerts FetchClientCertificates(const RunContext& run);

// The address docker is pointed at.
struct DockerEndpoint {
  std::string host;
  std::string port;
};

// Writes the script that runs docker against the service with the stored certificates: a new file
// of its user, never writable by others, that replaces whatever stood at its name (a link is not
// followed).
void WriteDockerWrapper(const StoredCerts& certs, const DockerEndpoint& endpoint, UI& ui);

// The lines that point a plain docker client at the service, in the shells of the platform.
void SayShellBlocks(const DockerEndpoint& endpoint, const std::string& certDir, UI& ui);

// The two ways to use docker with the service, with the shell lines that point docker at it.
void SayUsageInstructions(const DockerEndpoint& endpoint, const std::string& certDir, UI& ui);

}  // namespace zt
