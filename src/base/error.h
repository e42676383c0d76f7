// Errors returned as values by the building blocks.
#pragma once

#include <expected>
#include <string>

namespace zt {

// A failure with the text a user would see. `kind` lets callers recognise particular failures
// (for example "not_exist" or "empty_response_body") without comparing message texts.
struct Error {
  std::string message;
  std::string kind;

  const std::string& text() const { return message; }
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> Fail(std::string message, std::string kind = {}) {
  return std::unexpected<Error>(Error{std::move(message), std::move(kind)});
}

}  // namespace zt
