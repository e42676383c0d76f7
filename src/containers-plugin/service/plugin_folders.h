// The plug-in's own folders below the user's home and the naming of the client certificate
// folders, with the splitting of an API address that names them.
#pragma once

#include <string>
#include <string_view>

namespace zt {

class UI;

// The address without the user-info part of its authority ("https://alice:secret@host:1" becomes
// "https://host:1"), which is never shown, stored or used as a name; other addresses unchanged.
std::string WithoutUserInfo(std::string_view address);

// The scheme and host of an address, without its port, path, query or fragment
// ("https://api.x:9/v2" becomes "https://api.x"; "https://[::1]:9" becomes "https://[::1]"). An
// address without "://" is taken as a host with an optional port and path.
std::string SchemeAndHost(std::string_view address);

// An address split for the certificate folder: url always has a scheme; host is what follows the
// scheme (and any user-info part, dropped from all three) up to the last ":" (the whole rest when
// there is no port); port runs from that ":" to the next "/".
struct ParsedURL {
  std::string url;
  std::string host;
  std::string port;
};
ParsedURL UrlParsing(std::string_view text);

// The plug-in's own folder below the user's home (".ztcli") and the folder of the client
// certificates for an API host and a space ("certs/" + host + "/" + space; the certs folder
// itself, ending with the separator, when both are empty). A leading https:// or http:// of the
// host is ignored, and so is a user-info part. A space (or, outside developer mode, a host) that
// could leave the certificate folder or reach another one ends the command through ui, by
// CheckCertFolderNames; in developer mode (devMode) only the space is checked.
std::string ZtHomeFolder();
std::string CertFolder(std::string_view host, std::string_view space, bool devMode, UI& ui);

// Whether the text can be one folder name below another: not "." or "..", and no "/", "\",
// control character (C0, DEL, C1), invisible format character or byte that is not UTF-8 (nothing
// PrintableText would change). The empty text is fine.
bool IsSafeFolderName(std::string_view name);
// Ends the command through ui (FAILED, status 1) when the host (a leading https:// or http://
// ignored) or the space is not a safe folder name.
void CheckCertFolderNames(std::string_view host, std::string_view space, UI& ui);

}  // namespace zt
