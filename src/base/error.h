// Errors returned as values by the building blocks.
#pragma once

#include <expected>
#include <string>

namespace zt {

// What lets a caller recognise a particular failure without comparing message texts; most
// failures need no kind of their own (kNone).
enum class ErrorKind {
  kNone,
  // A file or folder that does not exist.
  kNotExist,
  // A folder that must be private to the user running the process: another user owns it, or group
  // or others may write in it.
  kNotOwned,
  kOpenToOthers,
  // A named pipe opened for appending that no process reads from.
  kNoReader,
  // HOME is not an absolute path.
  kRelativeHome,
  // A shared library, or a function the plug-in needs from it, could not be loaded.
  kLibraryMissing,
  // A settings or configuration file that is not the JSON the plug-in expects, or a configuration
  // file left unchanged as it could not be read.
  kInvalidJson,
  kNotSaved,
  // A setting whose value is of another type than the one asked for.
  kUnexpectedType,
  // An answer body that could not be decoded as JSON.
  kUndecodableJson,
  // A request answered with an empty body where one was needed, or with an error response.
  kEmptyResponseBody,
  kErrorResponse,
  // The token service refused the refresh token.
  kInvalidToken,
  // A path into a JSON document that is malformed, crosses a value of another type, or is absent.
  kInvalidPath,
  kPathTypeNotMatched,
  kPathNotFound,
  // A variable name with white space in it in an environment file.
  kBadEnvVariable,
  // A text that should be an integer and is not.
  kNotANumber,
  // A value that cannot be sent as it is not valid UTF-8 text.
  kInvalidUtf8,
  // Transport failures that a caller explains to the user in its own words; kTransport is any other.
  kConnectionRefused,
  kHostNotFound,
  kServerCertificateUntrusted,
  kServerCertificateName,
  kServerCertificateExpired,
  kServerCertificateNotYetValid,
  kClientCertificateRefused,
  kConnectionReset,
  kTransport,
  // The limits of a transfer: no connection, no completed TLS handshake, nothing arriving, no whole
  // answer in time, or an answer larger than allowed.
  kConnectTimeout,
  kHandshakeTimeout,
  kStallTimeout,
  kExchangeTimeout,
  kAnswerTooLarge,
  // Another process held a lock for longer than the wait for it may last.
  kLockTimeout,
};

// A failure with the text a user would see, and its kind.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kNone;

  const std::string& Text() const { return message; }
};

// The one shape of a result in every layer: the value, or the error that kept it from being made.
template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::kNone) {
  return std::unexpected<Error>(Error{std::move(message), kind});
}

}  // namespace zt
