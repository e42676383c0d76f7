/*
 * Judges the status of a response and words its failures for the user. A transport failure passes
 * through here twice: ExplainedTransportFailure rewrites it while the address and the limits are
 * still known and keeps its kind, and ExplainedNoResponse later picks it out of the collected
 * errors by that kind alone. Two tables map kinds to texts, one for messages that stand alone and
 * one for causes placed below the general network message. The functions only return text; showing
 * it is left to the caller.
 */
#include "containers-plugin/request/outcome.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "containers-plugin/i18n/i18n.h"
#include "net/transport_failure.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/utf8.h"

namespace zt {

namespace {

// "host:port" of an absolute address, without any user information.
std::string HostOf(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

// The host name of an absolute address, without port or brackets.
std::string HostNameOf(std::string_view url) {
  std::string host = HostOf(url);
  // The colons inside brackets belong to the name, so the closing bracket ends it: "[::1]:8443"
  // gives "::1".
  if (host.starts_with('[')) return host.substr(1, host.find(']') - 1);
  return host.substr(0, host.find(':'));
}

// "host:port" of an absolute address, the port filled in from the scheme when it has none.
std::string AddressOf(std::string_view url) {
  std::string host = HostOf(url);
  const std::size_t bracket = host.rfind(']');
  const std::size_t colon = host.rfind(':');
  // A colon starts a port only when it stands behind the closing bracket. "h:8443" is returned as
  // it is; in "[::1]" the last colon is at 2 and the bracket at 4, so a port is still added.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) return host;
  const bool plain = url.size() >= 7 && (url.substr(0, 7) == "http://" || url.substr(0, 7) == "HTTP://");
  return host + (plain ? ":80" : ":443");
}

// What to do when the service's certificate cannot be trusted.
std::string FetchCertificatesHint() {
  return T("Run 'skyloft zt init' to fetch the service's certificates again, or set SSL_CERT_FILE.");
}

// The transport failures whose cause is named on a line after the network message.
struct TransportCause {
  ErrorKind kind;
  std::string (*message)(std::string_view url);
};
// IsCauseKind and ExplainedTransportFailure both search this table, so one entry serves both. The
// array size has to match the list: a larger size would leave an entry with a null message
// function.
const std::array<TransportCause, 8> kTransportCauses = {{
    {ErrorKind::kConnectionRefused,
     [](std::string_view url) {
       return T("The connection to {{.Address}} was refused.", {{"Address", AddressOf(url)}});
     }},
    {ErrorKind::kHostNotFound,
     [](std::string_view url) {
       return T("The host name {{.Host}} could not be found.", {{"Host", HostNameOf(url)}});
     }},
    {ErrorKind::kServerCertificateUntrusted,
     [](std::string_view url) {
       return T("The certificate of {{.Address}} is not trusted.", {{"Address", AddressOf(url)}}) + "\n" +
              FetchCertificatesHint();
     }},
    {ErrorKind::kServerCertificateName,
     [](std::string_view url) {
       return T("The certificate of {{.Address}} was issued for another name.", {{"Address", AddressOf(url)}});
     }},
    {ErrorKind::kServerCertificateExpired,
     [](std::string_view url) {
       return T("The certificate of {{.Address}} has expired.", {{"Address", AddressOf(url)}});
     }},
    {ErrorKind::kServerCertificateNotYetValid,
     [](std::string_view url) {
       return T("The certificate of {{.Address}} is not valid yet: check this computer's clock.",
                {{"Address", AddressOf(url)}});
     }},
    {ErrorKind::kClientCertificateRefused,
     [](std::string_view url) {
       return T("The service at {{.Address}} refused your client certificate.", {{"Address", AddressOf(url)}}) + "\n" +
              T("Run 'skyloft zt init' to fetch your client certificates again.");
     }},
    {ErrorKind::kConnectionReset,
     [](std::string_view url) {
       return T("The connection to {{.Address}} was broken off before the answer was complete.",
                {{"Address", AddressOf(url)}});
     }},
}};

bool IsCauseKind(ErrorKind kind) {
  return std::ranges::any_of(kTransportCauses, [&](const TransportCause& c) { return c.kind == kind; });
}

// Whole seconds, rounded up: a limit is never shown shorter than it was.
std::string Seconds(std::chrono::milliseconds limit) { return std::to_string((limit.count() + 999) / 1000); }

// The transport failures that are explained to the user, each with its message.
struct TransportExplanation {
  ErrorKind kind;
  std::string (*message)(const std::string& host, const net::TransferLimits& limits);
};
// This table is searched before kTransportCauses, so a kind listed in both would get its text from
// here. The limits passed to a message must be those the request was sent with, because the text
// quotes them.
const std::array<TransportExplanation, 5> kTransportExplanations = {{
    {ErrorKind::kConnectTimeout,
     [](const std::string& host, const net::TransferLimits& limits) {
       // A connect limit of 1500 ms is shown as (1500 + 999) / 1000 = 2 seconds.
       return T("The connection to {{.Host}} timed out: no connection within {{.Seconds}} seconds.",
                {{"Host", host}, {"Seconds", Seconds(limits.connect)}});
     }},
    {ErrorKind::kHandshakeTimeout,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T("The connection to {{.Host}} timed out: no secure connection within {{.Seconds}} seconds.",
                {{"Host", host}, {"Seconds", Seconds(limits.handshake)}});
     }},
    {ErrorKind::kStallTimeout,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T("The connection to {{.Host}} timed out: nothing arrived for {{.Seconds}} seconds.",
                {{"Host", host}, {"Seconds", Seconds(limits.stall)}});
     }},
    {ErrorKind::kExchangeTimeout,
     [](const std::string& host, const net::TransferLimits& limits) {
       return T(
           "The request to {{.Host}} timed out: no complete answer within {{.Seconds}} seconds "
           "(HTTPTimeout).",
           {{"Host", host}, {"Seconds", Seconds(limits.exchange)}});
     }},
    {ErrorKind::kAnswerTooLarge,
     [](const std::string& host, const net::TransferLimits& limits) {
       // The shift divides by 1048576 and drops the remainder: 67108864 bytes are shown as 64 MiB.
       return T("The answer from {{.Host}} was refused: it is larger than {{.Size}} MiB.",
                {{"Host", host}, {"Size", std::to_string(limits.maxAnswerBytes >> 20)}});
     }},
}};

// The status line's code and reason ("503 Service Unavailable"), or the code alone without one.
std::string StatusOf(const net::HttpResponse& response) {
  return response.statusText.empty() ? std::to_string(response.statusCode) : response.statusText;
}

bool IsExplainedKind(ErrorKind kind) {
  // Invalid text is found before sending and has no address or limits to quote, so its kind is
  // named here and not in the table.
  return kind == ErrorKind::kInvalidUtf8 ||
         std::ranges::any_of(kTransportExplanations, [&](const TransportExplanation& e) { return e.kind == kind; });
}

}  // namespace

bool IsAcceptedStatus(int statusCode) {
  // Any other code counts as rejected, including other 2xx codes such as 206 and a 3xx that was
  // not followed.
  return statusCode == 200 || statusCode == 201 || statusCode == 202 || statusCode == 204;
}

bool IsLoginProblemStatus(int statusCode) { return statusCode == 401; }

// The line end at the close lets callers append a line with the cause directly.
std::string NetworkErrorMessage() { return T("\nError getting response, check your network connection.\n"); }

std::optional<std::string> ExplainedNoResponse(const std::vector<Error>& errors) {
  // The search runs from the newest error to the oldest and passes over kinds without a text, so
  // an unexplained last failure does not hide an explained earlier one.
  for (auto error = errors.rbegin(); error != errors.rend(); ++error) {
    if (IsExplainedKind(error->kind)) {
      // The stored message is used unchanged. It reads well only because ExplainedTransportFailure
      // or InvalidUtf8Failure wrote it; a raw error filed under one of these kinds would be shown
      // in its own words.
      return "\n" + error->message + "\n";
    }
    if (IsCauseKind(error->kind)) return NetworkErrorMessage() + error->message + "\n";
  }
  return std::nullopt;
}

std::string NoResponseMessage(const std::vector<Error>& errors) {
  // Without an explained failure the newest error is named; with an empty list the network message
  // stands alone.
  if (auto explained = ExplainedNoResponse(errors)) return *explained;
  std::string message = NetworkErrorMessage();
  // A failure of no known kind is still named, in the transport's own words (they name the address).
  if (!errors.empty()) message += PrintableText(errors.back().Text()) + "\n";
  return message;
}

std::optional<Error> ExplainedTransportFailure(const Error& failure, std::string_view url,
                                               const net::TransferLimits& limits) {
  for (const TransportExplanation& explanation : kTransportExplanations) {
    // The kind is carried over because ExplainedNoResponse recognises the new error by nothing
    // else.
    if (failure.kind == explanation.kind) return Error{explanation.message(HostOf(url), limits), failure.kind};
  }
  for (const TransportCause& cause : kTransportCauses) {
    if (failure.kind == cause.kind) return Error{PrintableText(cause.message(url)), failure.kind};
  }
  // The caller is expected to keep the original error in this case.
  return std::nullopt;
}

Error InvalidUtf8Failure(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    // The loop advances by sequence.size, so it relies on a size of at least 1 for a broken
    // sequence too.
    const Utf8Sequence sequence = ReadUtf8Sequence(text, i);
    if (sequence.valid) {
      shown.append(text.substr(i, sequence.size));
    } else {
      for (std::size_t k = 0; k < sequence.size; ++k) {
        // The cast turns the byte into a number from 0 to 255, which two hex digits can hold: a
        // lone byte 255 is shown as \xFF.
        shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[i + k]));
      }
    }
    i += sequence.size;
  }
  return Error{T("The value \"{{.Value}}\" cannot be sent: it is not valid UTF-8 text.", {{"Value", shown}}),
               ErrorKind::kInvalidUtf8};
}

std::string LoginProblemMessage() {
  return T(
      "A problem occurred with your login state. Your session might have expired, or there might be a "
      "different problem. Use \"{{.Command}}\" to log in again.",
      {{"Command", CommandColor("skyloft login")}});
}

std::string RejectedBodyMessage(const net::HttpResponse& response) {
  std::string message = "\n";
  if (response.body.find_first_not_of(" \t\r\n") == std::string::npos) {
    // Nothing to show but blank lines: the status is all the service said.
    message +=
        T("The service answered {{.Status}} without a message.", {{"Status", PrintableText(StatusOf(response))}});
  } else {
    // A JSON body is shown alone between the line ends. A body "Bad gateway" with status "502 Bad
    // Gateway" gives that text and, on the next line, "The service answered 502 Bad Gateway."
    message += PrintableText(response.body);
    // A page of a balancer or proxy, not the service's own message: the status says what happened.
    if (!nlohmann::json::accept(response.body)) {
      // A page that already ends its last line gets no blank line before the status.
      if (!message.ends_with('\n')) message += '\n';
      message += T("The service answered {{.Status}}.", {{"Status", PrintableText(StatusOf(response))}});
    }
  }
  message += '\n';
  return message;
}

}  // namespace zt
