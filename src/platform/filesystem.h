// File-system operations the configuration code needs, over the operating system's own calls.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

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
// gets `newFileMode`; an existing one keeps its mode. When the folder cannot take a temporary file
// (for example a writable file in a read-only folder), the file is rewritten in place.
Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newFileMode);

// Hides a folder from ordinary listings where the platform has such an attribute (Windows);
// dot-folders are hidden by convention elsewhere, so this does nothing there.
void MarkHidden(const std::string& path);

}  // namespace zt::platform
