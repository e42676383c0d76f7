// init: generating the user's client certificates on the service and storing them.
#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/commands/init/init_steps.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/request/outcome.h"
#include "containers-plugin/state/debug_log.h"
#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/service/plugin_folders.h"
#include "net/key_pair.h"
#include "platform/filesystem.h"
#include "sdk/common/bounded_json.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

CertificateSet DecodeCertificateSet(const std::string& body, UI& ui) {
  // An answer with a NUL byte or nested past any real one is no certificate set; the parser's own
  // message stays for a plainly broken answer.
  if (JsonBoundsProblem(body)) ui.Failed(T("The attempt to get certificates failed. Try again later."));
  nlohmann::json answer;
  try {
    answer = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& error) {
    ui.Failed(PrintableText(error.what()));
  }
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!answer.is_object()) return std::nullopt;
    auto field = answer.find(key);
    if (field == answer.end() || !field->is_string()) return std::nullopt;
    return field->get<std::string>();
  };
  const auto ca = text("ca_cert"), server = text("server_cert"), user = text("user_cert"), key = text("user_key"),
             reg = text("reg_host");
  if (!ca || !server || !user || !key || !reg || ca->empty() || server->empty() || user->empty() || key->empty()) {
    ui.Failed(T("The attempt to get certificates failed. Try again later."));
  }
  return {*ca, *server, *user, *key, *reg};
}

namespace {

// Ends the command when a folder that holds or will hold credentials cannot be trusted with them,
// naming the folder and what to do; other failures show their own text.
void CheckCredentialFolder(const Result<void>& folder, const std::string& path, UI& ui) {
  if (folder) return;
  const ErrorKind kind = folder.error().kind;
  if (kind == ErrorKind::kNotOwned) {
    ui.Failed(
        T("The folder {{.Folder}} holds client credentials but belongs to another user. Remove it or make it "
          "yours, then try again.",
          {{"Folder", PrintableText(path)}}));
  }
  if (kind == ErrorKind::kOpenToOthers) {
    ui.Failed(
        T("The folder {{.Folder}} holds client credentials but other users can write in it. Make it writable "
          "by you alone (chmod go-w), then try again.",
          {{"Folder", PrintableText(path)}}));
  }
  Check(folder, ui);
}

// The folders of the credentials init stores for an API host and a space: the plug-in's folder
// (the wrapper), the certificate folder (the default set) and the set's own folder. With a host and
// a space, the set's folder lies in the host's folder (`parent`) and is swapped in whole; otherwise
// (no space targeted) its files are replaced one by one, as in the certificate folder.
struct CredentialFolders {
  std::string ztHome, certs, parent{}, set;
  bool swapped = false;
};

CredentialFolders CredentialFoldersOf(const RunContext& run) {
  CredentialFolders folders{.ztHome = platform::JoinPath({ZtHomeFolder()}),
                            .certs = platform::JoinPath({CertFolder("", "", run.devMode, run.ui)}),
                            .set = platform::JoinPath({CertFolder(run.ccsHost, run.spaceId, run.devMode, run.ui)})};
  if (!run.spaceId.empty() && platform::DirName(folders.set) != folders.certs) {
    folders.parent = platform::DirName(folders.set);
    folders.swapped = true;
  }
  return folders;
}

// The set as files; only the key is private to its owner from its first byte (the folder that
// holds the set is private as a whole).
std::vector<platform::NewFile> CertificateFiles(const CertificateSet& set) {
  return {{"ca.pem", set.caCert, 0644},
          {"server.pem", set.serverCert, 0644},
          {"cert.pem", set.userCert, 0644},
          {"key.pem", set.userKey, 0600}};
}

// A set that cannot work is never stored: the set in place (maybe a working one) stays.
void CheckUsable(const CertificateSet& set, UI& ui) {
  if (auto usable = net::CheckCertificateSet(set.caCert, set.userCert, set.userKey); !usable) {
    DebugLog("certificate set refused:", usable.error().Text());
    ui.Failed(T("The attempt to get certificates failed. Try again later."));
  }
}

// Stores the set in the folder of the API host and space and in the default certificate folder.
// The set's own folder is built beside the old one and swapped in by one rename; the default set
// is replaced file by file (its folder holds the hosts' folders), its renames back to back. The
// signals a user sends to stop a run wait until both are in place, so an interrupted init leaves
// each folder with the old set or the new one.
StoredCerts StoreCertificateSets(const std::string& body, const RunContext& run) {
  const CertificateSet set = DecodeCertificateSet(body, run.ui);
  CheckUsable(set, run.ui);
  const CredentialFolders folders = CredentialFoldersOf(run);
  for (const std::string* folder : {&folders.certs, &folders.parent}) {
    if (!folder->empty()) CheckCredentialFolder(platform::MakePrivateFolder(*folder), *folder, run.ui);
  }
  if (!folders.swapped) CheckCredentialFolder(platform::MakePrivateFolder(folders.set), folders.set, run.ui);
  const std::string dir = CertFolder(run.ccsHost, run.spaceId, run.devMode, run.ui);
  run.ui.Say(
      T("Client certificates are being stored in {{.Dir}}...\n", {{"Dir", CertFolder("", "", run.devMode, run.ui)}}));
  run.ui.Say(T("Client certificates are being stored in {{.Dir}}...\n", {{"Dir", dir}}));

  const std::vector<platform::NewFile> files = CertificateFiles(set);
  const platform::HeldInterrupts held;
  Check(folders.swapped ? platform::ReplaceFolder(folders.set, files) : platform::ReplaceFiles(folders.set, files),
        run.ui);
  if (folders.set != folders.certs) Check(platform::ReplaceFiles(folders.certs, files), run.ui);
  return {dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem", set.regHost};
}

}  // namespace

// How long init waits for another init of the same home to store its certificates: that one
// sends a request (up to two minutes when the service goes silent) and writes a few files.
constexpr std::chrono::milliseconds kCredentialLockWait{std::chrono::minutes(5)};

platform::FolderLock PrepareCredentialFolders(const RunContext& run) {
  const CredentialFolders folders = CredentialFoldersOf(run);
  CheckCredentialFolder(platform::MakePrivateFolder(folders.ztHome), folders.ztHome, run.ui);
  Result<platform::FolderLock> taken = platform::FolderLock::Take(
      folders.ztHome, kCredentialLockWait, [&] { run.ui.Say(T("Another init is running for this user; waiting...")); });
  if (!taken) {
    if (taken.error().kind == ErrorKind::kLockTimeout) {
      run.ui.Failed(T("Another init has been running for this user for {{.Seconds}} s; try again when it has ended.",
                      {{"Seconds", std::to_string(kCredentialLockWait.count() / 1000)}}));
    }
    Check(Result<void>(std::unexpected(taken.error())), run.ui);
  }
  platform::FolderLock lock = std::move(*taken);
  for (const std::string* folder : {&folders.certs, &folders.parent, &folders.set}) {
    if (!folder->empty()) CheckCredentialFolder(platform::CheckPrivateFolder(*folder), *folder, run.ui);
  }
  // Under the lock no other init of this home writes here: any temporaries were left by a killed one.
  for (const std::string* folder : {&folders.ztHome, &folders.certs, &folders.parent}) {
    if (!folder->empty()) platform::RemoveStaleTemporaries(*folder);
  }
  if (!folders.swapped) platform::RemoveStaleTemporaries(folders.set);
  return lock;
}

StoredCerts FetchClientCertificates(const RunContext& run) {
  run.ui.Say(T("Generating client certificates for Zanthe Containers..."));
  // The certificates are what this request fetches: it authenticates with the token headers.
  const RequestClient sent =
      SendApiRequest(run, {.method = "PUT", .path = "/tlskey/refresh", .auth = Auth::kToken}, run.ui);
  if (!sent.Response()) run.ui.Failed(NoResponseMessage(sent.Errors()));

  const int status = sent.Response()->statusCode;
  const std::string& body = sent.Response()->body;
  if (status != 201) {
    if (status == 401) {
      if (body.find("AUTH_WITH_NO_NAMESPACE") != std::string::npos) {
        run.ui.Failed(T("The namespace must be set. Run \"{{.Command}}\" to set the namespace.\n",
                        {{"Command", CommandColor("skyloft zt namespace-set NAMESPACE")}}));
      }
      run.ui.Warn(PrintableText(body));
      run.ui.Failed(T("Your login state might have expired. Use '{{.Command}}' to login again.",
                      {{"Command", CommandColor("skyloft login")}}) +
                    "\n");
    }
    run.ui.Failed(T("The attempt to retrieve client certificates failed.\nUse \"{{.Command}}\" to log in again, or "
                    "try again later.\n\n",
                    {{"Command", CommandColor("skyloft login")}}) +
                  PrintableText(body) + "\n");
  }

  StoredCerts stored = StoreCertificateSets(body, run);
  run.ui.Ok();
  run.ui.Say(T("Client certificates were retrieved.\n"));
  return stored;
}

}  // namespace zt
