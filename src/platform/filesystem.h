// File-system operations the configuration code needs, over the operating system's own calls.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zt {

// Which mode a file gets when WriteFileAtomically replaces an existing one. (In namespace zt, not
// zt::platform, so that calls of zt::WriteFileAtomically do not also find the platform's by ADL.)
enum class ExistingFileMode {
  Keep,     // the file keeps its mode (settings the user may have opened to others on purpose)
  Replace,  // the file gets the given mode, with no moment at the old one (keys and secrets)
};

}  // namespace zt

namespace zt::platform {

// Error kind of a failure caused by a missing file or folder.
inline constexpr std::string_view kNotExistKind = "not_exist";

// Joins the non-empty parts with the platform's separator and cleans the result lexically
// ("a//b/../c/" becomes "a/c"). All parts empty gives the empty text.
std::string JoinPath(std::initializer_list<std::string_view> parts);

// The folder part of a path ("." when it has none).
std::string DirName(std::string_view path);

// True when the metadata of the path can be read; any failure (missing, no permission) is false.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

Result<std::string> ReadFile(const std::string& path);

// Creates the folder and every missing ancestor with the given mode; an existing folder is fine.
Result<void> MakeDirs(const std::string& path, unsigned mode);

// Replaces the file's content so that a crash or a full disk never leaves a truncated file: the
// bytes go to a temporary file in the same folder, which is flushed and renamed over the target.
// A symbolic link is followed, so the link stays and its target gets the new content. A new file
// gets `mode`; an existing one keeps its own or gets `mode`, as `existing` says. When the folder
// cannot take a temporary file (for example a writable file in a read-only folder), the write fails
// and the file stays as it was: rewriting it in place could leave it truncated.
Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                                 ExistingFileMode existing = ExistingFileMode::Keep);

// Opens the file for appending (created with `newFileMode` when missing; an existing file keeps its
// mode), closed in child processes. Null with the reason when it cannot be opened. Never waits:
// a named pipe without a reader is an error of kind kNoReaderKind, and writes that a pipe cannot
// take at once fail instead of waiting.
Result<std::FILE*> OpenForAppending(const std::string& path, unsigned newFileMode);
inline constexpr std::string_view kNoReaderKind = "no_reader";

// Hides a folder from ordinary listings where the platform has such an attribute (Windows);
// dot-folders are hidden by convention elsewhere, so this does nothing there.
void MarkHidden(const std::string& path);

}  // namespace zt::platform
