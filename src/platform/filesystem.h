// File-system operations the configuration code needs, over the operating system's own calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <signal.h>
#endif

#include "base/error.h"

namespace zt {

// Which mode a file gets when WriteFileAtomically replaces an existing one. (In namespace zt, not
// zt::platform, so that calls of zt::WriteFileAtomically do not also find the platform's by ADL.)
enum class ExistingFileMode {
  kKeep,     // the file keeps its mode (settings the user may have opened to others on purpose)
  kReplace,  // the file gets the given mode, with no moment at the old one (keys and secrets)
};

}  // namespace zt

namespace zt::platform {

// The path for std::filesystem: on Windows built from UTF-16, so that no character is lost to the
// ANSI code page a narrow path would go through.
std::filesystem::path NativePath(const std::string& path);

// Joins the non-empty parts with the platform's separator and cleans the result lexically
// ("a//b/../c/" becomes "a/c"). All parts empty gives the empty text.
std::string JoinPath(std::initializer_list<std::string_view> parts);

// The folder part of a path ("." when it has none).
std::string DirName(std::string_view path);

// True when the metadata of the path can be read; any failure (missing, no permission) is false.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

// Reads a configuration or certificate file: a regular file of at most kMaxReadFileBytes, opened
// without blocking (see ReadRegularFile). Such files are kilobytes; a FIFO, a device or a file
// without end in their place would otherwise hold every command that reads them, or fill memory.
inline constexpr std::size_t kMaxReadFileBytes = std::size_t{16} << 20;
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
                                 ExistingFileMode existing = ExistingFileMode::kKeep);

// A folder that holds secrets. A missing one is created with mode 0700 whatever the process mask
// (its missing ancestors get 0777 less the mask, as MakeDirs gives them); an existing one, links
// followed, must belong to the user running the process and be writable by nobody else, or the
// error (of one of the kinds above) names it. Nothing is changed in an existing folder.
Result<void> MakePrivateFolder(const std::string& path);
// The check alone: a missing folder is fine.
Result<void> CheckPrivateFolder(const std::string& path);

// Writes a secret into its own folder: a temporary file there gets `mode` (whatever the process
// mask) before its first byte and is renamed over `path`. Whatever stood at `path` (a file of
// another owner, a symbolic link to somewhere else) is replaced, never followed or written into,
// and the new file belongs to the user running the process.
Result<void> WriteSecretFile(const std::string& path, std::string_view bytes, unsigned mode);

// One file of a set written together.
struct NewFile {
  std::string name;  // a plain name inside the folder
  std::string_view bytes;
  unsigned mode;
};

// Replaces the files of these names in `folder` as WriteSecretFile does, all temporaries written
// and flushed before the first of them is renamed into place, so that the renames follow each
// other with no write in between. A failure before the renames leaves every file as it was.
Result<void> ReplaceFiles(const std::string& folder, std::span<const NewFile> files);

// Replaces the folder at `path` (or whatever stands there) by a new private folder holding exactly
// these files, in one rename: a reader finds the old folder or the new one, never a mix. The new
// folder is built beside it under a temporary name; the old one is removed afterwards.
Result<void> ReplaceFolder(const std::string& path, std::span<const NewFile> files);

// Removes what a killed writer of this folder left: entries named like the temporaries of
// WriteFileAtomically, WriteSecretFile, ReplaceFiles and ReplaceFolder (".NAME.tmp-XXXXXX"). Only
// safe while no other writer works in the folder.
void RemoveStaleTemporaries(const std::string& folder);

// Reads a file that must be a regular file of at most maxBytes. It is opened without blocking, so
// a FIFO or a device in its place is refused instead of waited on or read without end.
Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);

// An exclusive lock on a folder, held until the object is destroyed (or the process ends); no
// file is made for it. Waits for another holder at most `limit`, calling `waiting` once when the
// wait has lasted a second (to say what it waits for); a wait that reaches the limit fails with
// ErrorKind::kLockTimeout.
class FolderLock {
 public:
  static Result<FolderLock> Take(const std::string& folder, std::chrono::milliseconds limit,
                                 const std::function<void()>& waiting);
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

// Holds back the signals that end a process at a user's request (interrupt, termination, hang-up,
// quit) while it lives; one that arrived meanwhile is delivered when it ends. For a few steps that
// must not be cut in half.
class HeldInterrupts {
 public:
  HeldInterrupts();
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;

 private:
#ifndef _WIN32
  sigset_t saved_;  // the thread's signal mask before
#endif
};

// Opens a file to be read as a stream of bytes, closed in child processes. Any kind of file: a
// pipe or a device is read as it comes, so the caller bounds what it reads. Null with the reason
// when it cannot be opened ("open PATH: No such file or directory"; a folder gives "read PATH: Is a
// directory" on every platform).
Result<std::FILE*> OpenForReading(const std::string& path);

// Opens the file for appending (created with `newFileMode` when missing; an existing file keeps its
// mode), closed in child processes. Null with the reason when it cannot be opened. Never waits:
// a named pipe without a reader is an error of kind ErrorKind::kNoReader, and writes that a pipe cannot
// take at once fail instead of waiting. In a sticky folder that every user can write to, a link
// or a file of another user at the path is refused, never followed or written into.
Result<std::FILE*> OpenForAppending(const std::string& path, unsigned newFileMode);

// Hides a folder from ordinary listings where the platform has such an attribute (Windows);
// dot-folders are hidden by convention elsewhere, so this does nothing there.
void MarkHidden(const std::string& path);

}  // namespace zt::platform
