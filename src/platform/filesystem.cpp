#include "platform/filesystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zt::platform {

namespace fs = std::filesystem;

namespace {

std::unexpected<Error> SystemFailure(std::string_view operation, const std::string& path, int code) {
  const bool missing = code == ENOENT || code == ENOTDIR;
  return Fail(fmt::format("{} {}: {}", operation, path, std::generic_category().message(code)),
              missing ? std::string(kNotExistKind) : std::string());
}

}  // namespace

#ifdef _WIN32
std::string JoinPath(std::initializer_list<std::string_view> parts) {
  fs::path joined;
  bool any = false;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    joined /= fs::path(part);
    any = true;
  }
  if (!any) return {};
  std::string clean = joined.lexically_normal().string();
  while (clean.size() > 1 && (clean.back() == '/' || clean.back() == fs::path::preferred_separator)) clean.pop_back();
  return clean.empty() ? "." : clean;
}
#else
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
#endif

std::string DirName(std::string_view path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

bool PathExists(const std::string& path) {
#ifdef _WIN32
  std::error_code ec;
  return fs::exists(fs::status(path, ec)) && !ec;
#else
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
#endif
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

Result<std::string> ReadFile(const std::string& path) {
  if (IsDirectory(path)) return SystemFailure("read", path, EISDIR);
  // Through the C library rather than a file stream: a stream sets up the C++ locale machinery,
  // which would cost every start that reads a configuration file more than the reading itself.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return SystemFailure("open", path, errno ? errno : EIO);
  std::string bytes;
  char chunk[8192];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return SystemFailure("read", path, EIO);
  return bytes;
}

Result<void> MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty() || IsDirectory(path)) return {};
  fs::path target(path);
  fs::path built;
  for (const fs::path& piece : target) {
    built /= piece;
    if (IsDirectory(built.string())) continue;
#ifdef _WIN32
    (void)mode;
    std::error_code ec;
    fs::create_directory(built, ec);
    if (ec && !IsDirectory(built.string())) return SystemFailure("mkdir", built.string(), ec.value());
#else
    if (::mkdir(built.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      return SystemFailure("mkdir", built.string(), errno);
    }
#endif
  }
  return {};
}

Result<std::FILE*> OpenForAppending(const std::string& path, unsigned newFileMode) {
#ifdef _WIN32
  (void)newFileMode;
  // "N": the handle is not inherited by child processes.
  if (std::FILE* file = std::fopen(path.c_str(), "a+N")) return file;
  return SystemFailure("open", path, errno);
#else
  // Without blocking: a named pipe that nobody reads would hold the open, or later a write, for
  // good. Such a pipe is refused at once (ENXIO); one whose reader falls behind loses entries.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK,
                        static_cast<mode_t>(newFileMode));
  if (fd < 0 && errno == ENXIO) {
    return Fail(fmt::format("open {}: no process is reading from this named pipe", path), std::string(kNoReaderKind));
  }
  if (fd < 0) return SystemFailure("open", path, errno);
  std::FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) {
    const int code = errno;
    ::close(fd);
    return SystemFailure("open", path, code);
  }
  return file;
#endif
}

void MarkHidden(const std::string& /*path*/) {
  // Folders whose names start with a dot are hidden by convention here.
}

#ifndef _WIN32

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
  if (exists && existingMode == ExistingFileMode::Keep) mode = existing.st_mode & 07777;

  const std::string folder = DirName(path);
  std::string tempPath = JoinPath({folder, "." + fs::path(path).filename().string() + ".tmp-XXXXXX"});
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

#else

Result<void> WriteFileAtomically(const std::string& requestedPath, std::string_view bytes, unsigned /*mode*/,
                                 ExistingFileMode /*existing*/) {
  std::error_code ec;
  fs::path path(requestedPath);
  if (fs::is_symlink(path, ec)) path = fs::canonical(path, ec);
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(fmt::format("write {}: cannot create a temporary file beside it", path.string()));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return Fail(fmt::format("write {}: failed", temp.string()));
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return Fail(fmt::format("rename {}: {}", path.string(), ec.message()));
  }
  return {};
}

#endif

}  // namespace zt::platform
