// A small, general HTTP client for JSON services (used by the token refresher). A caller builds a
// `Request` step by step, and `Client::Do` sends it, decodes a successful JSON answer into a record
// the caller supplies, and turns an unsuccessful answer into a second record or an `ErrorResponse`.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "net/http_transport.h"

namespace zt::rest {

// Header names to their values, names in canonical form (CanonicalHeaderKey: "Content-Type").
using Header = std::map<std::string, std::vector<std::string>>;

// Doubles every backslash and puts a backslash before every double quote (multipart names).
std::string EscapeQuotes(std::string_view text);

struct File {
  std::string name;                       // file name sent in the part header
  std::shared_ptr<std::istream> content;  // read once, when the request is built
  std::string type;                       // empty: "application/octet-stream"
};

// The custom body: none, bytes or text sent unchanged, a stream passed through, or a value
// encoded as JSON.
using BodyValue = std::variant<std::monostate, std::string, std::shared_ptr<std::istream>, nlohmann::json>;

// An unsuccessful answer that no error record could take.
struct ErrorResponse {
  int statusCode = 0;
  std::string message;  // the raw answer body
  std::string Error() const;
};

inline constexpr std::string_view kErrEmptyResponseBody = "empty response body";

class Request {
 public:
  explicit Request(std::string rawUrl) : rawUrl_(std::move(rawUrl)) {}

  Request& Method(std::string name);
  Request& Add(std::string_view name, std::string value);
  Request& Set(std::string_view name, std::string value);
  Request& Query(const std::string& name, std::string value);
  Request& Field(const std::string& name, std::string value);
  Request& File(const std::string& fieldName, rest::File file);
  Request& Body(BodyValue value);

  // The request as the transport sends it. File contents and a stream body are read here.
  Result<net::HttpRequest> Build() const;

 private:
  friend class Client;
  struct Parts {
    std::string url;
    Header header;
    std::optional<std::string> body;
  };
  Result<Parts> BuildParts() const;
  Result<std::string> BuildURL() const;
  Result<std::optional<std::string>> BuildBody(Header& header) const;
  Result<std::string> BuildFormMultipart(Header& header) const;
  Result<std::optional<std::string>> BuildCustomBody() const;

  std::string method_;
  std::string rawUrl_;
  Header header_;
  std::map<std::string, std::vector<std::string>> queryParams_;
  std::map<std::string, std::vector<std::string>> formParams_;
  std::map<std::string, std::vector<rest::File>> files_;
  BodyValue body_;
};

// Where `Do` puts an answer body.
class ResponseTarget {
 public:
  virtual ~ResponseTarget() = default;
  virtual Result<void> Take(const std::string& body) = 0;
};

// Decodes the first JSON value of the body into a record with a nlohmann from_json.
// A body with no data at all gives kErrEmptyResponseBody.
template <class T>
class JsonTarget : public ResponseTarget {
 public:
  explicit JsonTarget(T& record) : record_(record) {}
  Result<void> Take(const std::string& body) override;

 private:
  T& record_;
};

// Copies the body into a stream.
class StreamTarget : public ResponseTarget {
 public:
  explicit StreamTarget(std::ostream& out) : out_(out) {}
  Result<void> Take(const std::string& body) override;

 private:
  std::ostream& out_;
};

// What `Do` hands back: the answer (status, headers and the body as received, which has already
// gone to the targets) when one arrived, and whether the request succeeded.
struct Outcome {
  std::optional<net::HttpResponse> response;
  Result<void> result;
  std::optional<ErrorResponse> errorResponse;  // set with a failed `result` for an unsuccessful answer
  bool Ok() const { return result.has_value(); }
};

class Client {
 public:
  net::HttpTransport* httpClient = nullptr;  // none: the default transport
  Header defaultHeader;

  // Safe to share between threads: a call changes no state of the client.
  Outcome Do(const Request& request, ResponseTarget* success = nullptr, ResponseTarget* error = nullptr) const;
};

namespace detail {
// Parses the first JSON value of `body`; an all-blank body is kErrEmptyResponseBody.
Result<nlohmann::json> DecodeFirstValue(const std::string& body);
}  // namespace detail

template <class T>
Result<void> JsonTarget<T>::Take(const std::string& body) {
  auto value = detail::DecodeFirstValue(body);
  if (!value) return std::unexpected(value.error());
  try {
    value->get_to(record_);
  } catch (const nlohmann::json::exception& e) {
    return Fail(e.what());
  }
  return {};
}

}  // namespace zt::rest
