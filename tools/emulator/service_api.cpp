/*
 * Answers the requests under /v3 from one table of routes. Handle drops the version segment, finds
 * the first row whose pattern and method both fit, has Authenticate settle who is calling, and
 * then runs the row's handler, which passes operands, query values or the body on to ServiceState.
 * The certificate refresh is the one handler that comes back to ServiceApi, for IssueCertificates.
 * CheckTokenHeaders stands outside the class and reads the expected token and space from the same
 * state.
 */
#include "service_api.h"

#include <functional>
#include <vector>

namespace zt::emulator {
namespace {

// How a route wants its caller proven; Authenticate is where the choice takes effect. The two
// token kinds want the headers even from a caller with a valid certificate.
enum class Auth {
  kCertificate,      // a client certificate of ours (token headers on the plain port)
  kToken,            // X-Auth-Token and X-Auth-Project-Id, on either port
  kTokenAndRefresh,  // ... and X-Auth-RefreshToken
};

// What a handler gets to work with. The members are references to Handle's arguments and locals,
// so a handler must not keep a Call after it returns.
struct Call {
  const Target& target;
  const std::vector<std::string>& operands;  // the "{}" segments, decoded
  const httplib::Request& request;
  const Caller& caller;

  // Absent and empty differ: without "group" ListContainers returns the whole list, while
  // "?group=" filters by an empty text.
  std::optional<std::string> Query(const std::string& name) const {
    auto it = target.params.find(name);
    return it == target.params.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

struct Route {
  const char* method;
  const char* pattern;  // after /v3
  Auth auth;
  std::function<Reply(const ServiceApi&, ServiceState&, const Call&)> handle;
};

// The order of the rows matters, because Handle takes the first that fits. "/volumes/create"
// stands above "/volumes/{}", or a POST to it would modify a volume named "create"; GET
// "/containers/groups/status" reads the group "status", not the status of a container "groups".
const std::vector<Route>& Routes() {
  using S = ServiceState;
  // Built once, on the first call, and only read afterwards, so the server's worker threads can
  // share it without a lock.
  static const std::vector<Route> routes = {
      {"PUT", "/tlskey/refresh", Auth::kTokenAndRefresh,
       [](const ServiceApi& api, S& s, const Call& c) {
         // Reached only after the token headers were accepted. The "code" field sets this 401
         // apart from a refused authentication, whose body holds just a message.
         if (s.Namespace().empty()) {
           return JsonReply(401, {{"code", "AUTH_WITH_NO_NAMESPACE"},
                                  {"message", "The organization has no registry namespace yet."}});
         }
         return api.IssueCertificates(c.caller.user, c.caller.space);
       }},
      {"GET", "/registry/namespaces", Auth::kCertificate, [](auto&, S& s, auto&) { return s.GetNamespace(); }},
      {"PUT", "/registry/namespaces/{}", Auth::kToken,
       [](auto&, S& s, const Call& c) { return s.SetNamespace(c.operands[0]); }},

      {"GET", "/containers/groups", Auth::kCertificate, [](auto&, S& s, auto&) { return s.ListGroups(); }},
      {"POST", "/containers/groups", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.CreateGroup(c.request.body); }},
      {"GET", "/containers/groups/{}", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.GetGroup(c.operands[0]); }},
      {"PATCH", "/containers/groups/{}", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.UpdateGroup(c.operands[0], c.request.body); }},
      {"DELETE", "/containers/groups/{}", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.DeleteGroup(c.operands[0]); }},
      {"POST", "/containers/groups/{}/maproute", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.MapRoute(c.operands[0], c.request.body, true); }},
      {"POST", "/containers/groups/{}/unmaproute", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.MapRoute(c.operands[0], c.request.body, false); }},
      {"GET", "/containers/json", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.ListContainers(c.Query("group")); }},

      {"GET", "/containers/floating-ips", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.ListIps(c.Query("all") == "true"); }},
      {"POST", "/containers/floating-ips/request", Auth::kCertificate,
       [](auto&, S& s, auto&) { return s.RequestIp(); }},
      {"POST", "/containers/floating-ips/{}/release", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.ReleaseIp(c.operands[0]); }},
      {"POST", "/containers/{}/floating-ips/{}/bind", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.BindIp(c.operands[0], c.operands[1], true); }},
      {"POST", "/containers/{}/floating-ips/{}/unbind", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.BindIp(c.operands[0], c.operands[1], false); }},

      {"GET", "/containers/usage", Auth::kCertificate, [](auto&, S& s, auto&) { return s.Usage(); }},
      {"GET", "/containers/version", Auth::kCertificate, [](auto&, S& s, auto&) { return s.Version(); }},
      {"GET", "/containers/messages", Auth::kCertificate, [](auto&, S& s, auto&) { return s.Messages(); }},
      {"GET", "/containers/{}/status", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.ContainerStatus(c.operands[0]); }},

      // File-share paths come before the volume paths they would otherwise match.
      {"GET", "/volumes/fs/json", Auth::kCertificate, [](auto&, S& s, auto&) { return s.ListShares(); }},
      {"GET", "/volumes/fs/flavors/json", Auth::kCertificate, [](auto&, S& s, auto&) { return s.ShareFlavors(); }},
      {"GET", "/volumes/fs/{}/json", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.GetShare(c.operands[0]); }},
      {"POST", "/volumes/fs/create", Auth::kToken,
       [](auto&, S& s, const Call& c) { return s.CreateShare(c.request.body, c.caller); }},
      {"DELETE", "/volumes/fs/{}", Auth::kToken,
       [](auto&, S& s, const Call& c) { return s.DeleteShare(c.operands[0]); }},

      {"GET", "/volumes/json", Auth::kCertificate, [](auto&, S& s, auto&) { return s.ListVolumes(); }},
      {"GET", "/volumes/{}/json", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.GetVolume(c.operands[0], std::nullopt); }},
      {"GET", "/volumes/{}/{}/json", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.GetVolume(c.operands[1], c.operands[0]); }},
      {"POST", "/volumes/create", Auth::kCertificate,
       [](auto&, S& s, const Call& c) {
         // Both values come from the query, not the body. A missing name turns into an empty one,
         // which CreateVolume refuses; a missing fsName selects the default share.
         return s.CreateVolume(c.Query("name").value_or(""), c.Query("fsName").value_or(""), c.caller);
       }},
      {"POST", "/volumes/{}", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.ModifyVolume(c.operands[0], c.request.body); }},
      {"DELETE", "/volumes/{}", Auth::kCertificate,
       [](auto&, S& s, const Call& c) { return s.DeleteVolume(c.operands[0]); }},

      {"PUT", "/service/reprovision/{}", Auth::kToken,
       [](auto&, S& s, const Call& c) { return s.Reprovision(c.operands[0]); }},
      {"DELETE", "/service/instance", Auth::kToken, [](auto&, S& s, auto&) { return s.DeleteInstance(); }},
  };
  return routes;
}

// nullopt when the caller may proceed; fills the caller's identity.
std::optional<Reply> Authenticate(const ServiceState& state, Auth auth, const httplib::Request& request,
                                  const Peer& peer, Caller& caller) {
  // On TLS the certificate alone decides: token headers do not make up for a missing one. On the
  // plain port the same route falls through to the token check below.
  if (auth == Auth::kCertificate && peer.tls) {
    // The handshake also completes without a certificate or with a foreign one, so this test is
    // what keeps such callers out.
    if (!peer.verified) {
      return ErrorReply(401, peer.certificate ? "The client certificate was not issued by this service."
                                              : "A client certificate is required.");
    }
    caller = {peer.space, peer.user};
    return std::nullopt;
  }
  if (auto refused = CheckTokenHeaders(state, request)) return refused;
  // Only the presence of the refresh token is checked; its value is compared with nothing.
  if (auth == Auth::kTokenAndRefresh && request.get_header_value("X-Auth-RefreshToken").empty()) {
    return ErrorReply(401, "X-Auth-RefreshToken is required.");
  }
  // The space is the one the caller named in the header, already compared by CheckTokenHeaders if
  // the state expects a particular one.
  caller = {request.get_header_value("X-Auth-Project-Id"), peer.user};
  return std::nullopt;
}

}  // namespace

std::optional<Reply> CheckTokenHeaders(const ServiceState& state, const httplib::Request& request) {
  std::string token = request.get_header_value("X-Auth-Token");
  std::string space = request.get_header_value("X-Auth-Project-Id");
  if (token.empty() || space.empty()) return ErrorReply(401, "X-Auth-Token and X-Auth-Project-Id are required.");
  // After a reset both are empty, and any non-empty pair of headers is accepted until a token or
  // space is seeded.
  std::string expectedToken = state.ExpectedToken(), expectedSpace = state.ExpectedSpace();
  if (!expectedToken.empty() && token != expectedToken) return ErrorReply(401, "The token is not valid.");
  if (!expectedSpace.empty() && space != expectedSpace)
    return ErrorReply(401, "The token is not valid for this space.");
  return std::nullopt;
}

// The state and the authority are held by reference and must outlive this object; EmulatorServer
// declares its state before its service for that reason of lifetime.
ServiceApi::ServiceApi(ServiceState& state, const CertificateAuthority& authority, std::string serverCertPem)
    : state_(state), authority_(authority), serverCertPem_(std::move(serverCertPem)) {}

// The client certificate and its key are made anew on each call, while the authority's and the
// server's certificates stay the same for the life of the object.
Reply ServiceApi::IssueCertificates(const std::string& user, const std::string& space) const {
  IssuedCertificate client = authority_.IssueClient(user, space);
  return JsonReply(201, {{"ca_cert", authority_.CaPem()},
                         {"server_cert", serverCertPem_},
                         {"user_cert", client.certPem},
                         {"user_key", client.keyPem},
                         {"reg_host", state_.RegistryHost()}});
}

// HEAD arrives here already renamed to GET by the server. A nullopt lets the server offer the
// request to its next interface, so it is kept for paths outside /v3.
std::optional<Reply> ServiceApi::Handle(const std::string& method, const Target& target,
                                        const httplib::Request& request, const Peer& peer) const {
  if (target.segments.empty() || target.segments[0] != "v3") return std::nullopt;
  // "/v3/volumes/data/json" leaves volumes, data, json, which fits "/volumes/{}/json" with the
  // operand "data".
  std::vector<std::string> rest(target.segments.begin() + 1, target.segments.end());
  bool pathKnown = false;
  for (const Route& route : Routes()) {
    auto operands = MatchPattern(route.pattern, rest);
    if (!operands) continue;
    pathKnown = true;
    // The search goes on after a wrong method, because a later row may hold the same path with the
    // right one.
    if (method != route.method) continue;
    Caller caller;
    // Credentials are looked at only once path and method fit, so 404 and 405 are answered without
    // them.
    if (auto refused = Authenticate(state_, route.auth, request, peer, caller)) return refused;
    return route.handle(*this, state_, Call{target, *operands, request, caller});
  }
  return pathKnown ? ErrorReply(405, "Method " + method + " is not allowed on " + target.path + ".")
                   : ErrorReply(404, "No such operation: " + target.path);
}

}  // namespace zt::emulator
