#include "containers-plugin/request/outcome.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "containers-plugin/i18n/i18n.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/utf8.h"

namespace zt {

namespace {

constexpr std::string_view kInvalidUtf8Kind = "invalid_utf8";

// "host:port" of an absolute address, without any user information.
std::string HostOf(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

// Whole seconds, rounded up: a limit is never shown shorter than it was.
std::string Seconds(std::chrono::milliseconds limit) { return std::to_string((limit.count() + 999) / 1000); }

// The transport failures that are explained to the user, each with its message.
struct TransportExplanation {
  std::string_view kind;
  std::string (*message)(const std::string& host, const net::TransferLimits& limits);
};
const std::array<TransportExplanation, 5> kTransportExplanations = {{
    {net::kConnectTimeoutKind,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T("The connection to {{.Host}} timed out: no connection within {{.Seconds}} seconds.",
                {{"Host", host}, {"Seconds", Seconds(limits.connect)}});
     }},
    {net::kHandshakeTimeoutKind,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T("The connection to {{.Host}} timed out: no secure connection within {{.Seconds}} seconds.",
                {{"Host", host}, {"Seconds", Seconds(limits.handshake)}});
     }},
    {net::kStallTimeoutKind,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T("The connection to {{.Host}} timed out: nothing arrived for {{.Seconds}} seconds.",
                {{"Host", host}, {"Seconds", Seconds(limits.stall)}});
     }},
    {net::kExchangeTimeoutKind,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T("The request to {{.Host}} timed out: no complete answer within {{.Seconds}} seconds "
                "(HTTPTimeout).",
                {{"Host", host}, {"Seconds", Seconds(limits.exchange)}});
     }},
    {net::kAnswerTooLargeKind,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T("The answer from {{.Host}} was refused: it is larger than {{.Size}} MiB.",
                {{"Host", host}, {"Size", std::to_string(limits.max_answer_bytes >> 20)}});
     }},
}};

bool IsExplainedKind(std::string_view kind) {
  return kind == kInvalidUtf8Kind ||
         std::ranges::any_of(kTransportExplanations, [&](const TransportExplanation& e) { return e.kind == kind; });
}

}  // namespace

bool IsAcceptedStatus(int statusCode) {
  return statusCode == 200 || statusCode == 201 || statusCode == 202 || statusCode == 204;
}

bool IsLoginProblemStatus(int statusCode) { return statusCode == 401; }

std::string NetworkErrorMessage() { return T("\nError getting response, check your network connection.\n"); }

std::optional<std::string> ExplainedNoResponse(const std::vector<Error>& errors) {
  for (auto error = errors.rbegin(); error != errors.rend(); ++error) {
    if (IsExplainedKind(error->kind)) {
      return "\n" + error->message + "\n";
    }
  }
  return std::nullopt;
}

std::string NoResponseMessage(const std::vector<Error>& errors) {
  return ExplainedNoResponse(errors).value_or(NetworkErrorMessage());
}

std::optional<Error> ExplainedTransportFailure(const Error& failure, std::string_view url,
                                               const net::TransferLimits& limits) {
  for (const TransportExplanation& explanation : kTransportExplanations) {
    if (failure.kind == explanation.kind) return Error{explanation.message(HostOf(url), limits), failure.kind};
  }
  return std::nullopt;
}

Error InvalidUtf8Failure(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text, i);
    if (sequence.valid) {
      shown.append(text.substr(i, sequence.size));
    } else {
      for (std::size_t k = 0; k < sequence.size; ++k) {
        shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[i + k]));
      }
    }
    i += sequence.size;
  }
  return Error{T("The value \"{{.Value}}\" cannot be sent: it is not valid UTF-8 text.", {{"Value", shown}}),
               std::string(kInvalidUtf8Kind)};
}

std::string LoginProblemMessage() {
  return T("A problem occurred with your login state. Your session might have expired, or there might be a "
           "different problem. Use \"{{.Command}}\" to log in again.",
           {{"Command", CommandColor("skyloft login")}});
}

std::string RejectedBodyMessage(std::string_view body) {
  std::string message = "\n";
  message += PrintableText(body);
  message += '\n';
  return message;
}

}  // namespace zt
