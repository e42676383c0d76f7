#include "platform/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt::platform {

namespace fs = std::filesystem;

namespace {

std::unexpected<Error> SystemFailure(std::string_view operation, const std::string& path, int code) {
  const bool missing = code == ENOENT || code == ENOTDIR;
  return Fail(fmt::format("{} {}: {}", operation, path, std::generic_category().message(code)),
              missing ? ErrorKind::kNotExist : ErrorKind::kNone);
}

}  // namespace

// Written out rather than through std::filesystem::path, whose normalisation cost every start of
// the program a tenth of its work for the handful of paths it builds.
std::string JoinPath(std::initializer_list<std::string_view> parts) {
  bool any = false, rooted = false;
  std::vector<std::string_view> names;  // the cleaned path's elements
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!any) rooted = part.front() == '/';
    any = true;
    while (!part.empty()) {
      const std::size_t slash = part.find('/');
      const std::string_view name = part.substr(0, slash);
      part.remove_prefix(slash == std::string_view::npos ? part.size() : slash + 1);
      if (name.empty() || name == ".") continue;
      if (name == ".." && !names.empty() && names.back() != "..") {
        names.pop_back();
      } else if (name != ".." || !rooted) {  // ".." at the root stays at the root
        names.push_back(name);
      }
    }
  }
  if (!any) return {};
  std::string clean = rooted ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) clean += '/';
    clean += names[i];
  }
  return clean.empty() ? "." : clean;
}

fs::path NativePath(const std::string& path) { return fs::path(path); }

std::string DirName(std::string_view path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

Result<std::string> ReadFile(const std::string& path) { return ReadRegularFile(path, kMaxReadFileBytes); }

Result<void> MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty() || IsDirectory(path)) return {};
  fs::path target(path);
  fs::path built;
  for (const fs::path& piece : target) {
    built /= piece;
    if (IsDirectory(built.string())) continue;
    if (::mkdir(built.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      return SystemFailure("mkdir", built.string(), errno);
    }
  }
  return {};
}

namespace {

// Whether the folder the path names its file in is writable by every user and sticky.
bool InFolderOthersCanWrite(const std::string& path) {
  struct stat folder {};
  if (::stat(DirName(path).c_str(), &folder) != 0) return false;
  return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The C stream over an open descriptor, which it then owns; the descriptor is closed if no
// stream can be made of it.
Result<std::FILE*> AsStream(int fd, const char* mode, const std::string& path) {
  std::FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) {
    const int code = errno;
    ::close(fd);
    return SystemFailure("open", path, code);
  }
  return file;
}

}  // namespace

Result<std::FILE*> OpenForReading(const std::string& path) {
  // A folder opens here; reading it then fails with EISDIR, worded by the caller's read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return SystemFailure("open", path, errno);
  return AsStream(fd, "rb", path);
}

Result<std::FILE*> OpenForAppending(const std::string& path, unsigned newFileMode) {
  // Without blocking: a named pipe that nobody reads would hold the open, or later a write, for
  // good. Such a pipe is refused at once (ENXIO); one whose reader falls behind loses entries.
  // In a folder that every user may write to but only owners may delete from (the system's
  // temporary folder), another user can plant a link or a file under the name: neither is
  // followed or written into, whether or not the kernel's own protection is on.
  const bool sharedFolder = InFolderOthersCanWrite(path);
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | (sharedFolder ? O_NOFOLLOW : 0),
             static_cast<mode_t>(newFileMode));
  if (fd < 0 && errno == ENXIO) {
    return Fail(fmt::format("open {}: no process is reading from this named pipe", path), ErrorKind::kNoReader);
  }
  if (fd < 0 && sharedFolder && errno == ELOOP) {
    return Fail(fmt::format("open {}: a link in a folder that other users can write to is not followed", path));
  }
  if (fd < 0) return SystemFailure("open", path, errno);
  struct stat info {};
  if (sharedFolder && (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())) {
    ::close(fd);
    return Fail(
        fmt::format("open {}: the file belongs to another user, in a folder that other users can write to", path));
  }
  return AsStream(fd, "a", path);
}

void MarkHidden(const std::string& /*path*/) {
  // Folders whose names start with a dot are hidden by convention here.
}

namespace {

// Follows symbolic links to the file that finally holds the content (which may not exist yet).
std::string ResolveLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;
    target.resize(static_cast<size_t>(length));
    path = (!target.empty() && target.front() == '/') ? target : JoinPath({DirName(path), target});
  }
  return path;
}

Result<void> WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemFailure("write", path, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (::fsync(fd) != 0 && errno != EINVAL) return SystemFailure("sync", path, errno);
  return {};
}

}  // namespace

Result<void> WriteFileAtomically(const std::string& requestedPath, std::string_view bytes, unsigned givenMode,
                                 ExistingFileMode existingMode) {
  const std::string path = ResolveLinks(requestedPath);
  mode_t mode = static_cast<mode_t>(givenMode);
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && existingMode == ExistingFileMode::kKeep) mode = existing.st_mode & 07777;

  const std::string folder = DirName(path);
  std::string tempPath = JoinPath({folder, fmt::format(".{}.tmp-XXXXXX", fs::path(path).filename().string())});
  // mkstemp creates the file for its owner only, and its final mode is set before any byte is
  // written: the content never shows under another mode.
  int fd = ::mkstemp(tempPath.data());
  if (fd < 0) {
    const int code = errno;
    return Fail(fmt::format("write {}: cannot create a temporary file in {}: {}", path, folder,
                            std::generic_category().message(code)));
  }

  auto cleanUp = [&](std::unexpected<Error> failure) -> Result<void> {
    ::close(fd);
    ::unlink(tempPath.c_str());
    return failure;
  };
  if (::fchmod(fd, mode) != 0) return cleanUp(SystemFailure("chmod", tempPath, errno));
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
    // Keep the file's owner where we may; a file we cannot give back stays ours, which is harmless.
    (void)::fchown(fd, existing.st_uid, existing.st_gid);
  }
  if (auto written = WriteAll(fd, bytes, tempPath); !written) return cleanUp(std::unexpected(written.error()));
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(tempPath.c_str());
    return SystemFailure("close", tempPath, code);
  }
  if (::rename(tempPath.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(tempPath.c_str());
    return SystemFailure("rename", path, code);
  }
  // Make the rename itself durable.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return {};
}

namespace {

// Why a folder that should be private is not, or nothing.
Result<void> CheckPrivateFolderInfo(const std::string& path, const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return SystemFailure("mkdir", path, ENOTDIR);
  if (info.st_uid != ::geteuid()) {
    return Fail(fmt::format("{}: owned by another user (uid {})", path, info.st_uid), ErrorKind::kNotOwned);
  }
  if ((info.st_mode & 022) != 0) {
    return Fail(fmt::format("{}: writable by group or others (mode 0{:o})", path, info.st_mode & 07777),
                ErrorKind::kOpenToOthers);
  }
  return {};
}

// Gives an open file or folder exactly this mode: the process mask only ever narrows what
// open, mkdir, mkstemp and mkdtemp give.
Result<void> SetMode(int fd, unsigned mode, const std::string& path) {
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return SystemFailure("chmod", path, errno);
  return {};
}

Result<void> SetFolderMode(const std::string& path, unsigned mode) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return SystemFailure("open", path, errno);
  auto set = SetMode(fd, mode, path);
  ::close(fd);
  return set;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);  // links inside are removed, never followed
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// The temporary name of an entry: a dot-name that ordinary listings hide, recognisable afterwards.
constexpr std::string_view kTemporaryMark = ".tmp-";
std::string TemporaryPattern(const std::string& folder, const std::string& name) {
  return JoinPath({folder, "." + name + std::string(kTemporaryMark) + "XXXXXX"});
}

// Writes the bytes to a new file of exactly this mode, flushed to disk, and closes it. The file is
// made by mkostemp (a temporary beside `name`) or, with `exactPath`, by open with O_EXCL and
// O_NOFOLLOW: either way a new inode of ours, never something that stood there.
Result<std::string> WriteNewFile(const std::string& folder, const std::string& name, std::string_view bytes,
                                 unsigned mode, bool exactPath) {
  std::string path = exactPath ? JoinPath({folder, name}) : TemporaryPattern(folder, name);
  const int fd = exactPath ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                           : ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (exactPath) return SystemFailure("open", path, code);
    return Fail(fmt::format("write {}: cannot create a temporary file in {}: {}", JoinPath({folder, name}), folder,
                            std::generic_category().message(code)));
  }
  auto failed = [&](std::unexpected<Error> failure) -> Result<std::string> {
    ::close(fd);
    ::unlink(path.c_str());
    return failure;
  };
  if (auto set = SetMode(fd, mode, path); !set) return failed(std::unexpected(set.error()));
  if (auto written = WriteAll(fd, bytes, path); !written) return failed(std::unexpected(written.error()));
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(path.c_str());
    return SystemFailure("close", path, code);
  }
  return path;
}

}  // namespace

Result<void> CheckPrivateFolder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return SystemFailure("stat", path, errno);
  }
  return CheckPrivateFolderInfo(path, info);
}

Result<void> MakePrivateFolder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return CheckPrivateFolderInfo(path, info);
  if (errno != ENOENT) return SystemFailure("stat", path, errno);
  if (auto parents = MakeDirs(DirName(path), 0777); !parents) return parents;
  if (::mkdir(path.c_str(), 0700) != 0) {
    // Made meanwhile by someone else: it is judged like any existing folder.
    if (errno == EEXIST) return CheckPrivateFolder(path);
    return SystemFailure("mkdir", path, errno);
  }
  return SetFolderMode(path, 0700);
}

Result<void> WriteSecretFile(const std::string& path, std::string_view bytes, unsigned mode) {
  const std::string folder = DirName(path);
  auto temp = WriteNewFile(folder, BaseName(path), bytes, mode, false);
  if (!temp) return std::unexpected(temp.error());
  // rename replaces whatever the name denotes, a link included, without following it.
  if (::rename(temp->c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp->c_str());
    return SystemFailure("rename", path, code);
  }
  SyncFolder(folder);
  return {};
}

Result<void> ReplaceFiles(const std::string& folder, std::span<const NewFile> files) {
  std::vector<std::string> temps;
  for (const NewFile& file : files) {
    auto temp = WriteNewFile(folder, file.name, file.bytes, file.mode, false);
    if (!temp) {
      for (const std::string& written : temps) ::unlink(written.c_str());
      return std::unexpected(temp.error());
    }
    temps.push_back(std::move(*temp));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = JoinPath({folder, files[i].name});
    if (::rename(temps[i].c_str(), path.c_str()) != 0) {
      const int code = errno;
      for (std::size_t j = i; j < temps.size(); ++j) ::unlink(temps[j].c_str());
      return SystemFailure("rename", path, code);
    }
  }
  SyncFolder(folder);
  return {};
}

namespace {

// Where folders cannot swap places in one step: the old entry at `path` steps aside first (under a
// temporary name, removed now or by the next writer), then the folder `built` takes its name. On
// failure the old entry is back in its place and `built` is left to the caller.
Result<void> MoveAsideAndRename(const std::string& built, const std::string& path, const std::string& parent) {
  std::string aside = TemporaryPattern(parent, BaseName(path));
  if (::mkdtemp(aside.data()) == nullptr) return SystemFailure("mkdir", aside, errno);
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && !S_ISDIR(old.st_mode)) {
    ::rmdir(aside.c_str());
    aside = TemporaryPattern(parent, BaseName(path));
    const int placeholder = ::mkostemp(aside.data(), O_CLOEXEC);
    if (placeholder < 0) return SystemFailure("open", aside, errno);
    ::close(placeholder);
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    const int code = errno;
    RemoveTree(aside);
    return SystemFailure("rename", path, code);
  }
  if (::rename(built.c_str(), path.c_str()) != 0) {
    const int code = errno;
    (void)::rename(aside.c_str(), path.c_str());  // the old one back in its place
    return SystemFailure("rename", path, code);
  }
  SyncFolder(parent);
  RemoveTree(aside);
  return {};
}

}  // namespace

Result<void> ReplaceFolder(const std::string& path, std::span<const NewFile> files) {
  const std::string parent = DirName(path);
  std::string built = TemporaryPattern(parent, BaseName(path));
  if (::mkdtemp(built.data()) == nullptr) {
    const int code = errno;
    return Fail(fmt::format("mkdir {}: cannot create a temporary folder in {}: {}", path, parent,
                            std::generic_category().message(code)));
  }
  auto failed = [&](std::unexpected<Error> failure) -> Result<void> {
    RemoveTree(built);
    return failure;
  };
  if (auto set = SetFolderMode(built, 0700); !set) return failed(std::unexpected(set.error()));
  for (const NewFile& file : files) {
    if (auto written = WriteNewFile(built, file.name, file.bytes, file.mode, true); !written) {
      return failed(std::unexpected(written.error()));
    }
  }
  SyncFolder(built);

  // A missing (or empty) folder is simply taken over; an existing one swaps places with the new
  // one in one step and is removed under the temporary name.
  if (::rename(built.c_str(), path.c_str()) == 0) {
    SyncFolder(parent);
    return {};
  }
  int code = errno;
  if (code == EEXIST || code == ENOTEMPTY || code == ENOTDIR || code == EISDIR) {
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
      SyncFolder(parent);
      RemoveTree(built);
      return {};
    }
    code = errno;
    if (code == EINVAL || code == ENOSYS) {
      // A file system without the exchange.
      auto moved = MoveAsideAndRename(built, path, parent);
      return moved ? moved : failed(std::unexpected(moved.error()));
    }
  }
  return failed(SystemFailure("rename", path, code));
}

void RemoveStaleTemporaries(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> stale;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    // "." + at least one character + ".tmp-" + the six characters mkstemp filled in.
    const std::size_t suffix = kTemporaryMark.size() + 6;
    if (name.size() >= 2 + suffix && name.front() == '.' &&
        name.substr(name.size() - suffix, kTemporaryMark.size()) == kTemporaryMark) {
      stale.emplace_back(name);
    }
  }
  ::closedir(listing);
  for (const std::string& name : stale) RemoveTree(JoinPath({folder, name}));
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return SystemFailure("open", path, errno);
  auto failed = [&](std::unexpected<Error> failure) -> Result<std::string> {
    ::close(fd);
    return failure;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(SystemFailure("stat", path, errno));
  if (S_ISDIR(info.st_mode)) return failed(SystemFailure("read", path, EISDIR));
  if (!S_ISREG(info.st_mode)) return failed(Fail(fmt::format("read {}: not a regular file", path)));
  const auto tooLarge = [&] { return Fail(fmt::format("read {}: larger than {} bytes", path, maxBytes)); };
  if (static_cast<std::size_t>(info.st_size) > maxBytes) return failed(tooLarge());
  // The file may grow while it is read: no more than one byte past the bound is ever taken.
  std::string bytes;
  char chunk[8192];
  while (bytes.size() <= maxBytes) {
    const std::size_t want = std::min(sizeof chunk, maxBytes + 1 - bytes.size());
    const ssize_t n = ::read(fd, chunk, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(SystemFailure("read", path, errno));
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (bytes.size() > maxBytes) return tooLarge();
  return bytes;
}

Result<FolderLock> FolderLock::Take(const std::string& folder, std::chrono::milliseconds limit,
                                    const std::function<void()>& waiting) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFailure("open", folder, errno);
  const auto started = std::chrono::steady_clock::now();
  bool said = false;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    if (code == EINTR) continue;
    if (code != EWOULDBLOCK) {
      ::close(fd);
      return SystemFailure("lock", folder, code);
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    if (waited >= limit) {
      ::close(fd);
      return Fail(fmt::format("lock {}: held by another process for {} s", folder,
                              std::chrono::duration_cast<std::chrono::seconds>(limit).count()),
                  ErrorKind::kLockTimeout);
    }
    if (!said && waited >= std::chrono::seconds(1)) {
      said = true;
      if (waiting) waiting();
    }
    const timespec pause{0, 50'000'000};  // the holder's end is seen within 50 ms
    ::nanosleep(&pause, nullptr);
  }
  return FolderLock(fd);
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

HeldInterrupts::HeldInterrupts() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

HeldInterrupts::~HeldInterrupts() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace zt::platform
