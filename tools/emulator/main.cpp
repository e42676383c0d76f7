// zt-emulator: a local stand-in for the containers service, for the end-to-end tests and the demo.
//
//   zt-emulator --listen 127.0.0.N --state DIR [--https-port 8443] [--http-port 8080]
//               [--hostile-port 8081] [--foreign-port 8082]
//
// The hostile port answers as a broken service would (hostile_api.h); the foreign port stands for
// another origin and records what reaches it. DIR receives ca.pem (trust it, e.g. through
// SSL_CERT_FILE), ca-key.pem, server.pem, and "ready" once every port accepts connections: a JSON
// object {"https", "http", "hostile", "foreign", "ca", "pid"}. When a port cannot be bound,
// DIR/failed holds the reason and the exit status is 3. SIGTERM or SIGINT stop it.
#include "certificate_authority.h"
#include "hostile_api.h"
#include "raw_listener.h"
#include "server.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

constexpr int kUsageStatus = 2;
constexpr int kBindStatus = 3;

void WriteAtomically(const std::string& path, const std::string& content) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << content << '\n';
  }
  std::rename(temporary.c_str(), path.c_str());
}

bool IsIpAddress(const std::string& text) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

int Usage(const char* message) {
  std::cerr << "zt-emulator: " << message << "\n"
            << "usage: zt-emulator --listen ADDRESS --state DIR [--https-port N] [--http-port N] [--hostile-port N]"
               " [--foreign-port N]\n";
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  zt::emulator::ServerOptions options;
  int hostilePort = 8081, foreignPort = 8082;
  std::string stateDir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
    std::string value = argv[++i];
    try {
      if (arg == "--listen") options.address = value;
      else if (arg == "--state") stateDir = value;
      else if (arg == "--https-port") options.httpsPort = std::stoi(value);
      else if (arg == "--http-port") options.httpPort = std::stoi(value);
      else if (arg == "--hostile-port") hostilePort = std::stoi(value);
      else if (arg == "--foreign-port") foreignPort = std::stoi(value);
      else return Usage(("unknown option " + arg).c_str());
    } catch (const std::exception&) {
      return Usage(("not a port: " + value).c_str());
    }
  }
  if (options.address.empty() || stateDir.empty()) return Usage("--listen and --state are required");

  // Signals are taken by a dedicated thread; every other thread inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::error_code ignored;
  std::filesystem::create_directories(stateDir, ignored);
  const std::string readyPath = stateDir + "/ready", failedPath = stateDir + "/failed";
  std::filesystem::remove(readyPath, ignored);
  std::filesystem::remove(failedPath, ignored);

  try {
    auto authority = zt::emulator::CertificateAuthority::LoadOrCreate(stateDir);
    std::vector<std::string> names = {"containers-api.localhost", "localhost"}, addresses;
    (IsIpAddress(options.address) ? addresses : names).push_back(options.address);
    auto serverCertificate = authority.IssueServer(names, addresses);
    WriteAtomically(stateDir + "/server.pem", serverCertificate.certPem);

    zt::emulator::EmulatorServer server(authority, serverCertificate);
    zt::emulator::Traffic& traffic = server.RecordedTraffic();
    zt::emulator::HostileApi hostileApi(traffic, options.address, options.httpPort);
    zt::emulator::RawListener hostile(
        [&](const auto& request, auto& connection) { hostileApi.Handle(request, connection); });
    zt::emulator::RawListener foreign([&](const auto& request, auto& connection) {
      zt::emulator::AnswerAsForeignOrigin(traffic, request, connection);
    });
    try {
      server.Bind(options);
      hostile.Bind(options.address, hostilePort);
      foreign.Bind(options.address, foreignPort);
    } catch (const std::runtime_error& e) {
      WriteAtomically(failedPath, e.what());
      std::cerr << "zt-emulator: " << e.what() << "\n";
      return kBindStatus;
    }
    std::string host = options.address.find(':') != std::string::npos ? "[" + options.address + "]" : options.address;
    nlohmann::ordered_json ready = {{"https", "https://" + host + ":" + std::to_string(options.httpsPort)},
                                    {"http", "http://" + host + ":" + std::to_string(options.httpPort)},
                                    {"hostile", "http://" + host + ":" + std::to_string(hostilePort)},
                                    {"foreign", "http://" + host + ":" + std::to_string(foreignPort)},
                                    {"ca", std::filesystem::absolute(stateDir + "/ca.pem").string()},
                                    {"pid", getpid()}};
    WriteAtomically(readyPath, ready.dump());

    std::thread hostileThread([&] { hostile.Run(); });
    std::thread foreignThread([&] { foreign.Run(); });
    std::thread stopper([&] {
      int received = 0;
      sigwait(&stopSignals, &received);
      hostile.Stop();
      foreign.Stop();
      server.Stop();
    });
    server.Run();
    hostile.Stop();
    foreign.Stop();
    hostileThread.join();
    foreignThread.join();
    kill(getpid(), SIGTERM);  // releases the signal thread if serving ended on its own
    stopper.join();
  } catch (const std::exception& e) {
    std::cerr << "zt-emulator: " << e.what() << "\n";
    return 1;
  }
  std::filesystem::remove(readyPath, ignored);
  return 0;
}
