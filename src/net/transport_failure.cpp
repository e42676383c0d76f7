#include "net/transport_failure.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>

#include "platform/socket_error.h"

namespace zt::net {

namespace {

// Verification results of a server certificate (X509_V_ERR_*).
constexpr long kVerifyOk = 0;
constexpr long kVerifyNotRecorded = 1;
constexpr long kVerifyUnableToGetIssuer = 2;
constexpr long kVerifySignatureFailure = 7;
constexpr long kVerifyNotYetValid = 9;
constexpr long kVerifyExpired = 10;
constexpr long kVerifySelfSignedLeaf = 18;
constexpr long kVerifySelfSignedInChain = 19;
constexpr long kVerifyUnableToGetLocalIssuer = 20;
constexpr long kVerifyUnableToVerifyLeaf = 21;
constexpr long kVerifyUntrusted = 27;
constexpr long kVerifyRejected = 28;
constexpr long kVerifyHostnameMismatch = 62;
constexpr long kVerifyIpAddressMismatch = 64;

constexpr std::array kUntrustedResults = {
    kVerifyUnableToGetIssuer,      kVerifySignatureFailure,   kVerifySelfSignedLeaf, kVerifySelfSignedInChain,
    kVerifyUnableToGetLocalIssuer, kVerifyUnableToVerifyLeaf, kVerifyUntrusted,      kVerifyRejected};

// TLS alerts with which a server turns down the certificate a client presented (or its absence):
// bad_certificate, unsupported_certificate, certificate_revoked, certificate_expired,
// certificate_unknown, unknown_ca, access_denied, certificate_required.
constexpr std::array kClientCertificateAlerts = {42, 43, 44, 45, 46, 48, 49, 116};

ErrorKind ServerCertificateKind(long verifyResult) {
  // libcurl checks the name itself once the handshake has verified the chain, and fails before it
  // records the chain's result: a wrong name leaves the result at "ok" or at libcurl's "not
  // recorded yet" (1).
  if (verifyResult == kVerifyOk || verifyResult == kVerifyNotRecorded || verifyResult == kVerifyHostnameMismatch ||
      verifyResult == kVerifyIpAddressMismatch) {
    return ErrorKind::kServerCertificateName;
  }
  if (verifyResult == kVerifyExpired) return ErrorKind::kServerCertificateExpired;
  if (verifyResult == kVerifyNotYetValid) return ErrorKind::kServerCertificateNotYetValid;
  if (std::ranges::find(kUntrustedResults, verifyResult) != kUntrustedResults.end())
    return ErrorKind::kServerCertificateUntrusted;
  return ErrorKind::kNone;
}

}  // namespace

ErrorKind TransferFailureKind(const TransferFailureFacts& facts) {
  switch (facts.curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return ErrorKind::kHostNotFound;
    case CURLE_COULDNT_CONNECT:
      return platform::IsConnectionRefused(facts.osErrno) ? ErrorKind::kConnectionRefused : ErrorKind::kNone;
    case CURLE_PEER_FAILED_VERIFICATION:
      return ServerCertificateKind(facts.verifyResult);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return ErrorKind::kConnectionReset;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // In TLS 1.3 the server judges our certificate after the client has finished its part of the
      // handshake: the refusal arrives as an alert while the answer is read.
      if (std::ranges::find(kClientCertificateAlerts, facts.fatalAlertReceived) != kClientCertificateAlerts.end()) {
        return ErrorKind::kClientCertificateRefused;
      }
      if (platform::IsConnectionBrokenOff(facts.osErrno)) return ErrorKind::kConnectionReset;
      return ErrorKind::kNone;
    default:
      return ErrorKind::kNone;
  }
}

}  // namespace zt::net
