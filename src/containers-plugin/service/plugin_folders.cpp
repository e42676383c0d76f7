#include "containers-plugin/service/plugin_folders.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>

#include "base/trim.h"
#include "containers-plugin/state/debug_log.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/state/run_context.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// An IPv6 literal host ("[::1]") holds colons, and so would a host part that kept a port. A Windows
// file system refuses ":" in a folder name (it would name a stream of a file instead), so there
// each colon becomes "_"; elsewhere the host names its folder as it is.
std::string HostFolderName(std::string_view host) {
  std::string name(host);
#ifdef _WIN32
  std::replace(name.begin(), name.end(), ':', '_');
#endif
  return name;
}

}  // namespace

std::string WithoutUserInfo(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  const std::size_t start = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  const std::size_t authorityEnd = std::min(address.find_first_of("/?#", start), address.size());
  const std::size_t at = address.substr(start, authorityEnd - start).rfind('@');
  if (at == std::string_view::npos) return std::string(address);
  return std::string(address.substr(0, start)) + std::string(address.substr(start + at + 1));
}

std::string SchemeAndHost(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  const std::size_t start = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  std::string_view authority = address.substr(start);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // A bracketed IPv6 literal holds colons of its own: the port can only follow its "]".
  const std::size_t hostEnd = authority.starts_with('[') ? authority.find(']') : 0;
  const std::size_t colon = authority.find(':', hostEnd == std::string_view::npos ? 0 : hostEnd);
  return std::string(address.substr(0, start)) + std::string(authority.substr(0, colon));
}

ParsedURL UrlParsing(const RunContext& run, std::string_view address) {
  // A password in the address must not become the port, the host or a folder name.
  const std::string withoutUserInfo = WithoutUserInfo(address);
  const std::string_view text = withoutUserInfo;
  ParsedURL parsed;
  std::string_view rest = text;
  if (text.starts_with("http")) {
    parsed.url = std::string(text);
    rest = WithoutPrefix(WithoutPrefix(text, "https://"), "http://");
  } else {
    parsed.url = "https://" + std::string(text);
  }
  std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) {
    parsed.host = std::string(rest);
  } else {
    parsed.host = std::string(rest.substr(0, colon));
    std::string_view afterColon = rest.substr(colon + 1);
    parsed.port = std::string(afterColon.substr(0, afterColon.find('/')));
  }
  DebugLog(run, "url:", parsed.url);
  DebugLog(run, "host:", parsed.host);
  DebugLog(run, "port:", parsed.port);
  return parsed;
}

std::string ZtHomeFolder() { return UserHomeDir() + kSeparator + ".ztcli"; }

bool IsSafeFolderName(std::string_view name) {
  if (name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7f) return false;
    // U+0080 to U+009F, the C1 controls, in UTF-8.
    if (byte == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9f) return false;
  }
  // Nor anything the printable-text filter would change (bidirectional and invisible format
  // characters, bytes that are not UTF-8): the name is shown in the lines a user copies.
  return PrintableText(name) == name;
}

void CheckCertFolderNames(std::string_view host, std::string_view space, UI& ui) {
  host = WithoutPrefix(WithoutPrefix(host, "https://"), "http://");
  if (!IsSafeFolderName(host)) {
    ui.Failed(
        T("The host cannot name a folder for client certificates: it must not contain '/', '\\' or "
          "control characters, nor be '.' or '..'."));
  }
  if (!IsSafeFolderName(space)) {
    ui.Failed(
        T("The GUID of the targeted space cannot name a folder for client certificates: it must not "
          "contain '/', '\\' or control characters, nor be '.' or '..'. Target the space again with "
          "'{{.Command}}'.",
          {{"Command", CommandColor("skyloft target -s SPACE")}}));
  }
}

std::string CertFolder(const RunContext& run, std::string_view address, std::string_view space, UI& ui) {
  const std::string withoutUserInfo = WithoutUserInfo(address);
  std::string_view host = WithoutPrefix(WithoutPrefix(withoutUserInfo, "https://"), "http://");
  // Developer mode sends token headers instead of certificates, and its addresses keep their path
  // in the host part, so only the space is checked there.
  CheckCertFolderNames(run.devMode ? std::string_view() : host, space, ui);
  std::string folder = ZtHomeFolder() + kSeparator + "certs" + kSeparator;
  if (!host.empty() || !space.empty()) {
    folder += HostFolderName(host);
    folder += kSeparator;
    folder += space;
  }
  DebugLog(run, "cert_home", folder);
  return folder;
}

}  // namespace zt
