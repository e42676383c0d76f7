// Errors returned as values by the building blocks.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace zt {

// What lets a caller recognise a particular failure without comparing message texts. A failure
// gets a kind of its own only where some caller acts on it or explains it in words of its own;
// every other failure is kNone, its message telling the user what went wrong.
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
  // A path into a JSON document that names nothing there.
  kPathNotFound,
  // A value that cannot be sent as it is not valid UTF-8 text.
  kInvalidUtf8,
  // Transport failures that a caller explains to the user in its own words; any other is kNone.
  kConnectionRefused,
  kHostNotFound,
  kServerCertificateUntrusted,
  kServerCertificateName,
  kServerCertificateExpired,
  kServerCertificateNotYetValid,
  kClientCertificateRefused,
  kConnectionReset,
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
// A result dropped unread is a failure nobody hears of: the compiler flags it, and a caller that
// means to drop one says so with a (void) cast and the reason.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  // What the standard's own operations (and_then, transform, ...) give back.
  Result(std::expected<T, Error> result) : std::expected<T, Error>(std::move(result)) {}
};

inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::kNone) {
  return std::unexpected<Error>(Error{std::move(message), kind});
}

}  // namespace zt
