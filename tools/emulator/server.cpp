#include "server.h"

#include "docker_api.h"
#include "peer.h"
#include "router.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>

#include <stdexcept>
#include <thread>

namespace zt::emulator {
namespace {

bool ConfigureTls(SSL_CTX& ctx, const CertificateAuthority& authority, const IssuedCertificate& server) {
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(
      BIO_new_mem_buf(server.certPem.data(), static_cast<int>(server.certPem.size())), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
      BIO_new_mem_buf(server.keyPem.data(), static_cast<int>(server.keyPem.size())), BIO_free);
  CertPtr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  if (!cert || !key) return false;
  SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate(&ctx, cert.get()) != 1 || SSL_CTX_use_PrivateKey(&ctx, key.get()) != 1) return false;

  // Ask for a client certificate issued by us, but let the handshake complete without one (or with
  // a foreign one): routes authenticated by token headers share this port, and a route that needs
  // a certificate answers 401 itself.
  X509_STORE_add_cert(SSL_CTX_get_cert_store(&ctx), authority.CaCert());
  STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
  sk_X509_NAME_push(names, X509_NAME_dup(X509_get_subject_name(authority.CaCert())));
  SSL_CTX_set_client_CA_list(&ctx, names);
  SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
  static const unsigned char context[] = "zt-emulator";
  SSL_CTX_set_session_id_context(&ctx, context, sizeof context - 1);
  return true;
}

void Write(httplib::Response& response, const Reply& reply) {
  response.status = reply.status;
  std::string contentType = reply.contentType;
  for (const auto& [name, value] : reply.headers) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) contentType = value;
    else response.set_header(name, value);
  }
  if (!reply.body.empty()) response.set_content(reply.body, contentType);
}

template <typename ServerType>
void CatchAll(ServerType& server, const std::function<void(const httplib::Request&, httplib::Response&)>& handler) {
  server.Get(".*", handler);  // HEAD lands here too
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
}

}  // namespace

EmulatorServer::EmulatorServer(const CertificateAuthority& authority, const IssuedCertificate& serverCertificate)
    : service_(state_, authority, serverCertificate.certPem), control_(state_, traffic_, service_) {
  https_ = std::make_unique<httplib::SSLServer>(
      [&](SSL_CTX& ctx) { return ConfigureTls(ctx, authority, serverCertificate); });
  if (!https_->is_valid()) throw std::runtime_error("cannot set up TLS");
  http_ = std::make_unique<httplib::Server>();
  CatchAll(*https_, [this](const httplib::Request& q, httplib::Response& r) { Serve(q, r, true); });
  CatchAll(*http_, [this](const httplib::Request& q, httplib::Response& r) { Serve(q, r, false); });
  // An added latency holds a worker for each request: with enough workers, the concurrent
  // requests of one command (group-remove of fifty groups) are answered side by side, as the
  // real service answers them, instead of waiting in turn for a few workers.
  constexpr std::size_t kWorkers = 64;
  for (auto [server, socket] :
       {std::pair<httplib::Server*, int*>{https_.get(), &httpsSocket_}, {http_.get(), &httpSocket_}}) {
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server->set_socket_options([socket](socket_t created) {
      httplib::default_socket_options(created);
      // The library writes a response's head and body in separate writes (separate TLS records):
      // with Nagle's algorithm the body waits for the client's delayed acknowledgement of the
      // head, some 40 ms on every request. Accepted connections inherit the option from the
      // listening socket.
      const int on = 1;
      ::setsockopt(created, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      *socket = created;
    });
  }
}

void EmulatorServer::Bind(const ServerOptions& options) {
  if (!https_->bind_to_port(options.address, options.httpsPort)) {
    throw std::runtime_error("cannot listen on " + options.address + ":" + std::to_string(options.httpsPort));
  }
  if (!http_->bind_to_port(options.address, options.httpPort)) {
    throw std::runtime_error("cannot listen on " + options.address + ":" + std::to_string(options.httpPort));
  }
  // The library listens with a backlog of five: fifty connections opened at once (group-remove
  // of fifty groups) would overflow it, and each dropped connection is retried only a second
  // later. Listening again on a listening socket just sets the new backlog.
  for (int socket : {httpsSocket_, httpSocket_}) {
    if (socket < 0 || ::listen(socket, SOMAXCONN) != 0) throw std::runtime_error("cannot raise the listen backlog");
  }
}

void EmulatorServer::Run() {
  std::thread plain([this] { http_->listen_after_bind(); });
  https_->listen_after_bind();
  plain.join();
}

void EmulatorServer::Stop() {
  https_->stop();
  http_->stop();
}

void EmulatorServer::Serve(const httplib::Request& request, httplib::Response& response, bool tls) {
  std::optional<Target> target = ParseTarget(request.target);
  if (!target) {
    Write(response, ErrorReply(400, "The request target is not a valid path."));
    return;
  }
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  if (!tls && ControlApi::Owns(*target)) {
    Write(response, control_.Handle(method, *target, request.body));
    return;
  }

  Peer peer = PeerOf(request, tls);
  traffic_.Record({tls ? "https" : "http", request.method, request.target, SentHeaders(request), request.body,
                   peer.certificate, peer.verified, peer.user});
  if (auto latency = traffic_.Latency(); latency.count() > 0) std::this_thread::sleep_for(latency);

  if (std::optional<Override> canned = traffic_.TakeOverride(request.method, request.target)) {
    if (canned->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(canned->delayMs));
    Write(response, Reply{canned->status, canned->body, "application/json", canned->headers});
    if (canned->drop) {
      // Promise a body and break the connection instead: the client sees a transport failure.
      response.body.clear();
      response.set_content_provider(canned->body.size() + 1024, "application/json",
                                    [](size_t, size_t, httplib::DataSink&) { return false; });
    }
    return;
  }

  std::optional<Reply> reply = service_.Handle(method, *target, request, peer);
  if (!reply) reply = HandleDocker(state_, method, *target, request, peer);
  if (!reply) reply = ErrorReply(404, "No such path: " + target->path);
  Write(response, *reply);
}

}  // namespace zt::emulator
