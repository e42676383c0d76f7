// Test doubles for the request client: a transport that answers from a script and records what
// it was asked to send, a terminal UI whose output the test reads, and a certificate folder.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "containers-plugin/request/request_client.h"
#include "net/http_transport.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/terminal_ui.h"
#include "support/temp_folder.h"

namespace zt::test {

inline net::HttpResponse Answer(std::string statusText, std::string body = {}, net::HeaderList headers = {}) {
  net::HttpResponse response;
  response.statusCode = std::stoi(statusText);
  response.statusText = std::move(statusText);
  response.body = std::move(body);
  response.headers = std::move(headers);
  return response;
}

class FakeTransport : public net::HttpTransport {
 public:
  using Script = std::function<Result<net::HttpResponse>(const net::HttpRequest&)>;

  explicit FakeTransport(Script script) : script_(std::move(script)) { SetRequestTransport(this); }
  explicit FakeTransport(net::HttpResponse fixed) : FakeTransport([fixed](const net::HttpRequest&) { return fixed; }) {}
  ~FakeTransport() override { SetRequestTransport(nullptr); }

  Result<net::HttpResponse> Send(const net::HttpRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(request);
    }
    return script_(request);
  }

  std::vector<net::HttpRequest> Sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  Script script_;
  std::mutex mutex_;
  std::vector<net::HttpRequest> sent_;
};

// The value of a header in a request about to be sent, or "<absent>".
inline std::string HeaderValue(const net::HttpRequest& request, const std::string& name) {
  for (const auto& [n, v] : request.headers) {
    if (n == name) return v;
  }
  return "<absent>";
}

// A terminal UI over in-memory streams; Text() is everything written, without colours.
struct CapturedUI {
  platform::StringLineReader in;
  platform::StringWriter out;
  TerminalUI ui{in, out, out};
  std::string Text() const { return Decolorize(out.Text()); }
};

// A self-signed client certificate with its key, and a key that belongs to another certificate.
inline constexpr const char* kCertPem = R"(-----BEGIN CERTIFICATE-----
MIIBiTCCAS+gAwIBAgIUJHeb2yqwJIRCkeX6tcPtj//puy8wCgYIKoZIzj0EAwIw
GTEXMBUGA1UEAwwOenQgdGVzdCBjbGllbnQwIBcNMjYxMjE1MDI1NzM4WhgPMjEy
NjExMjEwMjU3MzhaMBkxFzAVBgNVBAMMDnp0IHRlc3QgY2xpZW50MFkwEwYHKoZI
zj0CAQYIKoZIzj0DAQcDQgAEkrgw51hWOYmiLNR+AA/kLpblwzI1YhHkn4UVR7ec
PFj2FNYwo00Vvw+LP71wIMDDIrCIK5lpL28RQX/OqsEoqKNTMFEwHQYDVR0OBBYE
FKOY3/zlwHuc24mVs6dfV9yTVFS8MB8GA1UdIwQYMBaAFKOY3/zlwHuc24mVs6df
V9yTVFS8MA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIhALrZrROH
yAOT1mHZPRjlsqt5eCfeyAeGnFGr/XP4w0fnAiBmnROe3FDN5ySb4P80HfZWowZy
Ffm1e4kYg63TZDp68g==
-----END CERTIFICATE-----
)";
inline constexpr const char* kKeyPem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgy/AMp2IKM+lmoAR/
phMXETZrLMM5ViaI0xnP/GddnpahRANCAASSuDDnWFY5iaIs1H4AD+QuluXDMjVi
EeSfhRVHt5w8WPYU1jCjTRW/D4s/vXAgwMMisIgrmWkvbxFBf86qwSio
-----END PRIVATE KEY-----
)";
inline constexpr const char* kOtherKeyPem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgiUMgcV2f1w1/NcmJ
lHoDEsXhPACFVZ0EWWYKe1x9Tq2hRANCAATI8WjCUxtrvAVbCFYCfpkyWB6g53B8
mkvLsFy9KGP6tlkpb+86wM4wmBilLlRDsfInKkhJMQMfrWHtM8YSebK5
-----END PRIVATE KEY-----
)";

}  // namespace zt::test
