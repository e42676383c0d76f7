// init: generating the user's client certificates on the service and storing them.
#include <string>

#include <nlohmann/json.hpp>

#include "containers-plugin/commands/init_steps.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/api_call.h"
#include "containers-plugin/request/outcome.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/util.h"
#include "platform/filesystem.h"
#include "sdk/common/bounded_json.h"
#include "sdk/configuration/disk_persistor.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

// Requests a new client certificate set from the service and writes it to two folders, the default
// one and the one for the API host and space. FetchClientCertificates sends the request and passes
// on only the body of a 201 answer; StoreCertificateSets decodes it completely before the first
// folder is made, so a malformed answer leaves the stored files alone. Errors end the command
// through ui.Failed or Check, and the code after those calls relies on their not returning.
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
  // Gives nullopt for an absent key and for a value of another kind, so a number under "ca_cert"
  // is handled like a missing field instead of making get throw.
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!answer.is_object()) return std::nullopt;
    auto field = answer.find(key);
    if (field == answer.end() || !field->is_string()) return std::nullopt;
    return field->get<std::string>();
  };
  const auto ca = text("ca_cert"), server = text("server_cert"), user = text("user_cert"), key = text("user_key"),
             reg = text("reg_host");
  // reg_host has to be present but may be empty: "reg_host": "" passes, while "user_key": "" is
  // refused. Past this check all five optionals hold a value, which the dereferences below need.
  if (!ca || !server || !user || !key || !reg || ca->empty() || server->empty() || user->empty() || key->empty()) {
    ui.Failed(T("The attempt to get certificates failed. Try again later."));
  }
  return {*ca, *server, *user, *key, *reg};
}

namespace {

// Each file is replaced whole, so an interrupted run never leaves a truncated certificate or key,
// and gets its mode before it takes the old file's place: a key never shows under a wider mode.
void StoreCertificateFile(const std::string& path, const std::string& text, unsigned mode, UI& ui) {
  Check(WriteFileAtomically(path, text, mode, ExistingFileMode::Replace), ui);
}

void StoreCertificateSet(const std::string& dir, const CertificateSet& set, UI& ui) {
  Check(platform::MakeDirs(dir, 0777), ui);
  ui.Say(T("Client certificates are being stored in {{.Dir}}...\n", {{"Dir", dir}}));
  // Both "/a/certs" and "/a/certs/" lead to "/a/certs/ca.pem".
  const std::string folder = dir.ends_with('/') ? dir : dir + "/";
  StoreCertificateFile(folder + "ca.pem", set.caCert, 0644, ui);
  StoreCertificateFile(folder + "server.pem", set.serverCert, 0644, ui);
  StoreCertificateFile(folder + "cert.pem", set.userCert, 0644, ui);
  StoreCertificateFile(folder + "key.pem", set.userKey, 0600, ui);  // the private key: its owner only
}

StoredCerts StoreCertificateSets(const std::string& body, const RunContext& run) {
  const CertificateSet set = DecodeCertificateSet(body, run.ui);
  // Two empty names select the default folder. It is written first, so a failure here ends the
  // command before the folder of the host and space is touched.
  StoreCertificateSet(CertFolder("", ""), set, run.ui);
  const std::string dir = CertFolder(run.ccsHost, run.spaceId);
  StoreCertificateSet(dir, set, run.ui);
  // The paths name the copy for this host and space, not the default one. The registry host is
  // handed on from the answer, as it is not among the files written.
  return {dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem", set.regHost};
}

}  // namespace

StoredCerts FetchClientCertificates(const std::string& apiBase, const RunContext& run) {
  run.ui.Say(T("Generating client certificates for Zanthe Containers..."));
  RequestClient client(run.ui, run.httpTimeout);
  client.Put(apiBase + "/tlskey/refresh").SetDebug(debugValue).SetHeader(RunHeaders(run));
  client.Do();
  // Without an answer there is no status or body to read, so this check has to precede both.
  if (!client.Response) run.ui.Failed(NoResponseMessage(client.Errors));

  const int status = client.Response->status_code;
  const std::string& body = client.Response->body;
  // Only 201 counts as success; even a 200 ends the command here.
  if (status != 201) {
    if (status == 401) {
      // A 401 has two causes. The missing namespace is looked for first, because logging in again,
      // the advice given below, would not set one.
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

  // Storing comes before Ok, so success is reported only once both folders have been written.
  StoredCerts stored = StoreCertificateSets(body, run);
  run.ui.Ok();
  run.ui.Say(T("Client certificates were retrieved.\n"));
  return stored;
}

}  // namespace zt
