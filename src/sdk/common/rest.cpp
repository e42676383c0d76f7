/*
 * Collects the pieces of an HTTP request, encodes them for the transport and passes the answer to
 * one of two targets. The setters only store; nothing is checked or encoded until BuildParts works
 * out the URL, copies the headers and encodes the body, which may set Content-Type on that copy.
 * Build hands the parts straight to ToTransport, while Client::Do first fills in headers the
 * request lacks. Streams are read while building, so a request that holds one cannot be built a
 * second time with the same body.
 */
#include "sdk/common/rest.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "base/header_key.h"
#include "net/url_encoding.h"

namespace zt::rest {
namespace {

// Reads from the stream's current position, not from its start, and leaves it at the end.
std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Closes what can be closed, as the caller handed the stream over for this one request.
void CloseIfFile(std::istream& in) {
  // Other streams, such as string streams, have nothing to close and are left alone.
  if (auto* file = dynamic_cast<std::ifstream*>(&in)) file->close();
  else if (auto* both = dynamic_cast<std::fstream*>(&in)) both->close();
}

// 30 random bytes written as two hex digits each give 60 characters, within the 70 that multipart
// allows a boundary. Hex digits also need no quoting in the Content-Type header.
std::string RandomBoundary() {
  std::random_device random;
  std::string boundary;
  for (int i = 0; i < 30; ++i) boundary += fmt::format("{:02x}", random() & 0xff);
  return boundary;
}

void SetHeader(Header& header, const std::string& name, std::string value) {
  header[CanonicalHeaderKey(name)] = {std::move(value)};
}

}  // namespace

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string ErrorResponse::Error() const {
  return fmt::format("Error response from server. Status code: {}; message: {}", statusCode, message);
}

Request& Request::Method(std::string name) {
  method_ = std::move(name);
  return *this;
}

// Appends to the values already held, where Set replaces them. Both use the canonical name, so
// differently cased spellings meet in one entry.
Request& Request::Add(std::string_view name, std::string value) {
  header_[CanonicalHeaderKey(name)].push_back(std::move(value));
  return *this;
}

Request& Request::Set(std::string_view name, std::string value) {
  header_[CanonicalHeaderKey(name)] = {std::move(value)};
  return *this;
}

Request& Request::Query(const std::string& name, std::string value) {
  queryParams_[name].push_back(std::move(value));
  return *this;
}

Request& Request::Field(const std::string& name, std::string value) {
  formParams_[name].push_back(std::move(value));
  return *this;
}

Request& Request::File(const std::string& fieldName, rest::File file) {
  files_[fieldName].push_back(std::move(file));
  return *this;
}

Request& Request::Body(BodyValue value) {
  body_ = std::move(value);
  return *this;
}

// Merges the added parameters into those the URL already has. With a=1 in the URL and Query("a",
// "2"), the name a ends up with the values 1 and 2, in that order.
Result<std::string> Request::BuildURL() const {
  // Without added parameters the URL goes out exactly as given: it is neither checked nor
  // re-encoded.
  if (rawUrl_.empty() || queryParams_.empty()) return rawUrl_;
  if (std::any_of(rawUrl_.begin(), rawUrl_.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return Fail(fmt::format("parse \"{}\": net/url: invalid control character in URL", rawUrl_));
  }
  if (rawUrl_.front() == ':') return Fail(fmt::format("parse \"{}\": missing protocol scheme", rawUrl_));

  std::string_view rest = rawUrl_;
  std::string fragment;
  // The fragment has to come off before the query is looked for, because a '?' after the '#'
  // belongs to the fragment. It keeps its '#' and goes back on after the new query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = std::string(rest.substr(hash));
    rest = rest.substr(0, hash);
  }
  std::string_view query;
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  net::QueryValues values = net::ParseQuery(query);
  for (const auto& [name, added] : queryParams_) {
    auto& existing = values[name];
    existing.insert(existing.end(), added.begin(), added.end());
  }
  return std::string(rest) + "?" + net::EncodeQuery(values) + fragment;
}

// Writes the file parts first and then the plain fields, each group in the order of the field
// names. The header is changed only on success.
Result<std::string> Request::BuildFormMultipart(Header& header) const {
  const std::string boundary = RandomBoundary();
  std::string body;
  auto startPart = [&](const std::string& disposition, const std::string* type) {
    // The line break before a delimiter ends the content of the previous part, so the first
    // delimiter goes without one.
    body += body.empty() ? "--" : "\r\n--";
    body += boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
    if (type != nullptr) body += "Content-Type: " + *type + "\r\n";
    body += "\r\n";
  };
  // Holds the first read failure while the loops carry on. Returning at once would skip the
  // closing loop below and leave file streams open.
  Result<std::string> failure = std::string();
  for (const auto& [field, files] : files_) {
    for (const auto& file : files) {
      const std::string type = file.type.empty() ? "application/octet-stream" : file.type;
      startPart(fmt::format("form-data; name=\"{}\"; filename=\"{}\"", EscapeQuotes(field), EscapeQuotes(file.name)),
                &type);
      if (file.content) {
        body += ReadAll(*file.content);
        if (file.content->bad() && failure) {
          failure = Fail(fmt::format("multipart: cannot read the content of {}", file.name));
        }
      }
    }
  }
  for (const auto& [field, values] : formParams_) {
    for (const auto& value : values) {
      startPart(fmt::format("form-data; name=\"{}\"", EscapeQuotes(field)), nullptr);
      body += value;
    }
  }
  // The closing delimiter is the boundary with two more dashes after it.
  body += (body.empty() ? "--" : "\r\n--") + boundary + "--\r\n";
  for (const auto& [field, files] : files_) {
    for (const auto& file : files) {
      if (file.content) CloseIfFile(*file.content);
    }
  }
  if (!failure) return failure;
  // Replaces a Content-Type set by the caller, since the receiver can split the parts only with
  // the boundary generated here.
  SetHeader(header, "Content-Type", "multipart/form-data; boundary=" + boundary);
  return body;
}

// No value means no body at all, which differs from an empty string, a body of length zero. A null
// stream pointer counts as no body.
Result<std::optional<std::string>> Request::BuildCustomBody() const {
  return std::visit(
      [](const auto& value) -> Result<std::optional<std::string>> {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<V, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<V, std::shared_ptr<std::istream>>) {
          if (!value) return std::nullopt;
          return ReadAll(*value);
        } else {
          // dump throws when a string in the value is not valid UTF-8; that becomes an ordinary
          // failure here.
          try {
            return value.dump();
          } catch (const nlohmann::json::exception& e) {
            return Fail(fmt::format("Invalid JSON request: {}", e.what()));
          }
        }
      },
      body_);
}

// Files win over form fields, and form fields over the custom body. Fields set beside files travel
// inside the multipart body, but a value given to Body is ignored as soon as there is a file or a
// field.
Result<std::optional<std::string>> Request::BuildBody(Header& header) const {
  if (!files_.empty()) {
    auto body = BuildFormMultipart(header);
    if (!body) return std::unexpected(body.error());
    return std::optional<std::string>(std::move(*body));
  }
  if (!formParams_.empty()) {
    SetHeader(header, "Content-Type", "application/x-www-form-urlencoded");
    return std::optional<std::string>(net::EncodeQuery(formParams_));
  }
  // The custom body leaves Content-Type alone, so the request's own value or the client's default
  // applies.
  return BuildCustomBody();
}

Result<Request::Parts> Request::BuildParts() const {
  Parts parts;
  auto url = BuildURL();
  if (!url) return std::unexpected(url.error());
  parts.url = std::move(*url);
  // The body step writes to this copy, which keeps the request itself unchanged.
  parts.header = header_;
  auto body = BuildBody(parts.header);
  if (!body) return std::unexpected(body.error());
  parts.body = std::move(*body);
  return parts;
}

namespace {

// A name with several values becomes one header entry for each value, in the order they were
// added.
net::HttpRequest ToTransport(const std::string& method, std::string url, const Header& header,
                             std::optional<std::string> body) {
  net::HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  for (const auto& [name, values] : header) {
    for (const auto& value : values) request.headers.emplace_back(name, value);
  }
  request.body = std::move(body);
  return request;
}

}  // namespace

Result<net::HttpRequest> Request::Build() const {
  auto parts = BuildParts();
  if (!parts) return std::unexpected(parts.error());
  return ToTransport(method_, std::move(parts->url), parts->header, std::move(parts->body));
}

Result<void> StreamTarget::Take(const std::string& body) {
  out_.write(body.data(), static_cast<std::streamsize>(body.size()));
  // Flushing before the check lets a write error that was still hidden in the buffer show up in
  // the stream state.
  out_.flush();
  if (!out_) return Fail("cannot write the response body");
  return {};
}

namespace detail {

// Blank bodies are caught before parsing so that they give their own error and not a syntax error.
// The stream operator stops after the first value, so for {"a":1} x the object is returned and the
// rest is ignored.
Result<nlohmann::json> DecodeFirstValue(const std::string& body) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
    return Fail(std::string(kErrEmptyResponseBody));
  }
  std::istringstream in(body);
  nlohmann::json value;
  try {
    in >> value;
  } catch (const nlohmann::json::exception& e) {
    return Fail(e.what());
  }
  return value;
}

}  // namespace detail

// Tries the steps in order and returns at the first failure. The response is set as soon as an
// answer arrives, so the caller can still look at it when the status or the decoding makes the
// result a failure.
Outcome Client::Do(const Request& request, ResponseTarget* success, ResponseTarget* error) const {
  Outcome outcome;
  auto parts = request.BuildParts();
  if (!parts) {
    outcome.result = std::unexpected(parts.error());
    return outcome;
  }
  // A name the request already has keeps only its own values; the defaults are not merged in. The
  // lookup compares names exactly, so the keys of defaultHeader must be in canonical form.
  for (const auto& [name, values] : defaultHeader) {
    if (!parts->header.contains(name)) parts->header[name] = values;
  }
  // These two fill in last, after both the request and the client's defaults had their chance.
  if (!parts->header.contains("Accept")) parts->header["Accept"] = {"application/json"};
  if (!parts->header.contains("Content-Type")) parts->header["Content-Type"] = {"application/json"};

  net::HttpTransport& transport = httpClient != nullptr ? *httpClient : net::DefaultTransport();
  auto sent =
      transport.Send(ToTransport(request.method_, std::move(parts->url), parts->header, std::move(parts->body)));
  if (!sent) {
    outcome.result = std::unexpected(sent.error());
    return outcome;
  }
  outcome.response = std::move(*sent);
  const std::string& body = outcome.response->body;
  const int status = outcome.response->statusCode;

  // Anything outside 200 to 299 counts as unsuccessful, so a 304 lands here too.
  if (status < 200 || status > 299) {
    // When the error target takes the body, the result stays a success and errorResponse stays
    // unset; the caller has to look at the status code or its error record. An empty body, a
    // missing target or a failed Take falls through to ErrorResponse.
    if (!body.empty() && error != nullptr && error->Take(body)) return outcome;
    outcome.errorResponse = ErrorResponse{status, body};
    outcome.result = Fail(outcome.errorResponse->Error());
    return outcome;
  }
  // Without a success target the body is not decoded. With a JsonTarget, an empty body, as a 204
  // has, makes the result a failure.
  if (success != nullptr) {
    if (auto taken = success->Take(body); !taken) outcome.result = std::unexpected(taken.error());
  }
  return outcome;
}

}  // namespace zt::rest
