// Small operations every command handler shares: the start-up flags, debug entries, the checks
// that end a command, URL splitting, list searches and the per-user folders of the plug-in.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "sdk/terminal/ui.h"

namespace zt {

// The truth value of ZT_DEV (developer mode) and of SKYLOFT_TRACE; anything that is not a truth
// value, a trace file path included, is false.
bool GetDevValue();
bool GetDefaultDebugValue();

// When debugValue is on, one trace entry "title [v1 v2]".
void DebugLog(std::string_view title, const std::vector<std::string>& values);
void DebugLog(std::string_view title, std::string_view value);

// Ends the command through ui: FAILED and "Command failed", exit status 1.
[[noreturn]] void CommandFail(UI& ui);

// Nothing when the result holds no error; otherwise ends the command through ui with FAILED and
// the error's text shown as it is.
void Check(const Result<void>& result, UI& ui);
template <class V>
V Check(Result<V> result, UI& ui) {
  if (!result) Check(Result<void>(std::unexpected(result.error())), ui);
  return std::move(*result);
}

// Creates the file, or empties an existing one; a failure ends the command through check.
void CreateEmptyFile(const std::string& path);

// The address without the user-info part of its authority ("https://alice:secret@host:1" becomes
// "https://host:1"), which is never shown, stored or used as a name; other addresses unchanged.
std::string WithoutUserInfo(std::string_view address);

// An address split for the certificate folder: url always has a scheme; host is what follows the
// scheme (and any user-info part, dropped from all three) up to the last ":" (the whole rest when
// there is no port); port runs from that ":" to the next "/".
struct ParsedURL {
  std::string url;
  std::string host;
  std::string port;
};
ParsedURL UrlParsing(std::string_view text);

// The text without the prefix when it starts with it, otherwise the whole text.
std::string_view WithoutPrefix(std::string_view text, std::string_view prefix);

// The texts with the separator between each two of them.
std::string Joined(const std::vector<std::string>& texts, std::string_view separator);

// Position of the first element equal to the value, or -1.
int StringInSlice(std::string_view text, std::span<const std::string> list);
int IntInSlice(int value, std::span<const int> list);

// The user's home folder, the plug-in's own folder below it (".ztcli") and the folder of the
// client certificates for an API host and a space ("certs/" + host + "/" + space; the certs folder
// itself, ending with the separator, when both are empty). A leading https:// or http:// of the
// host is ignored, and so is a user-info part. A space (or, outside developer mode, a host) that
// could leave the certificate folder or reach another one ends the command, through
// CheckCertFolderNames.
std::string HomeFolder();
std::string ZtHomeFolder();
std::string CertFolder(std::string_view host, std::string_view space);

// Whether the text can be one folder name below another: not "." or "..", and no "/", "\" or
// control character (C0, DEL, C1). The empty text is fine.
bool IsSafeFolderName(std::string_view name);
// Ends the command (FAILED, status 1) when the host (a leading https:// or http:// ignored) or the
// space is not a safe folder name.
void CheckCertFolderNames(std::string_view host, std::string_view space);

}  // namespace zt
