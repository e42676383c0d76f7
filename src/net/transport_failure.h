// Why an exchange failed, in the terms a user can act on: nothing listens at the address, the name
// does not resolve, the server's certificate is not trusted, names another host or is out of
// date, the server refused our client certificate, or the connection broke off. Told apart from
// what the HTTP and TLS libraries report, so that callers never read a library's wording.
#pragma once

#include <string_view>

namespace zt::net {

// Error kinds of the failures below; any other transport failure has the kind "transport".
inline constexpr std::string_view kConnectionRefusedKind = "connection_refused";
inline constexpr std::string_view kHostNotFoundKind = "host_not_found";
inline constexpr std::string_view kServerCertificateUntrustedKind = "server_certificate_untrusted";
inline constexpr std::string_view kServerCertificateNameKind = "server_certificate_name";
inline constexpr std::string_view kServerCertificateExpiredKind = "server_certificate_expired";
inline constexpr std::string_view kServerCertificateNotYetValidKind = "server_certificate_not_yet_valid";
inline constexpr std::string_view kClientCertificateRefusedKind = "client_certificate_refused";
inline constexpr std::string_view kConnectionResetKind = "connection_reset";
inline constexpr std::string_view kOtherTransportKind = "transport";

// What is known about a failed transfer.
struct TransferFailureFacts {
  int curlCode = 0;             // libcurl's result
  long osErrno = 0;             // the system's error of the failing call (0: none recorded)
  long verifyResult = 0;        // the server certificate's verification result (0: verified or not checked)
  int fatalAlertReceived = -1;  // the description of a fatal TLS alert the server sent, -1 for none
};

std::string_view TransferFailureKind(const TransferFailureFacts& facts);

}  // namespace zt::net
