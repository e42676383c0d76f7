// Why an exchange failed, in the terms a user can act on: nothing listens at the address, the name
// does not resolve, the server's certificate is not trusted, names another host or is out of
// date, the server refused our client certificate, or the connection broke off. Told apart from
// what the HTTP and TLS libraries report, so that callers never read a library's wording.
#pragma once

#include "base/error.h"

namespace zt::net {

// What is known about a failed transfer.
struct TransferFailureFacts {
  int curlCode = 0;             // libcurl's result
  long osErrno = 0;             // the system's error of the failing call (0: none recorded)
  long verifyResult = 0;        // the server certificate's verification result (0: verified or not checked)
  int fatalAlertReceived = -1;  // the description of a fatal TLS alert the server sent, -1 for none
};

// The kind of a failed transfer: one of the transport kinds of ErrorKind, kNone for any other.
ErrorKind TransferFailureKind(const TransferFailureFacts& facts);

}  // namespace zt::net
