#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/filesystem.h"
#include "platform/private_access_win32.h"
#include "platform/wide_text_win32.h"

namespace zt::platform {

namespace fs = std::filesystem;

namespace {

// Worded as on POSIX systems ("open PATH: No such file or directory"), so messages read the same.
std::unexpected<Error> SystemFailure(std::string_view operation, const std::string& path, DWORD code) {
  const int number = ErrnoOf(code);
  const bool missing = number == ENOENT || number == ENOTDIR;
  const std::string why = number == EIO ? SystemMessage(code) : std::generic_category().message(number);
  return Fail(fmt::format("{} {}: {}", operation, path, why), missing ? ErrorKind::kNotExist : ErrorKind::kNone);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  bool Close() {
    const bool closed = !Valid() || CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

Result<std::string> ReadAll(HANDLE handle, const std::string& path, std::size_t maxBytes) {
  std::string bytes;
  char chunk[8192];
  while (bytes.size() <= maxBytes) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof chunk, maxBytes + 1 - bytes.size()));
    if (!::ReadFile(handle, chunk, want, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;
      return SystemFailure("read", path, code);
    }
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  return bytes;
}

Result<void> WriteAll(HANDLE handle, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr))
      return SystemFailure("write", path, GetLastError());
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(handle)) return SystemFailure("sync", path, GetLastError());
  return {};
}

std::string BaseName(const std::string& path) { return PathText(FsPath(path).filename()); }

std::string RandomSuffix() {
  static std::mt19937_64 random(std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount64());
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// The temporary name of an entry: a dot-name, recognisable afterwards.
constexpr std::string_view kTemporaryMark = ".tmp-";
std::string TemporaryName(const std::string& folder, const std::string& name) {
  return JoinPath({folder, "." + name + std::string(kTemporaryMark) + RandomSuffix()});
}

// Creates a new file (never opening one that stands there, link or not) under a fresh temporary
// name in the folder, or at exactly `exactPath`, writes the bytes, flushes and closes it.
// `security` null: the folder's inherited rules apply.
Result<std::string> WriteNewFile(const std::string& folder, const std::string& name, std::string_view bytes,
                                 SECURITY_ATTRIBUTES* security, bool exactPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = exactPath ? JoinPath({folder, name}) : TemporaryName(folder, name);
    Handle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS && !exactPath) continue;
      if (exactPath) return SystemFailure("open", path, code);
      return Fail(fmt::format("write {}: cannot create a temporary file in {}: {}", JoinPath({folder, name}), folder,
                              SystemMessage(code)));
    }
    if (auto written = WriteAll(file.get(), bytes, path); !written) {
      file.Close();
      DeleteFileW(Widen(path).c_str());
      return std::unexpected(written.error());
    }
    if (!file.Close()) {
      const DWORD code = GetLastError();
      DeleteFileW(Widen(path).c_str());
      return SystemFailure("close", path, code);
    }
    return path;
  }
  return Fail(fmt::format("write {}: cannot create a temporary file in {}", JoinPath({folder, name}), folder));
}

// Moves the new file over the name; whatever stood there, a link or a junction included, is
// replaced and never followed. While any handle is open on the old file (a reader in this or
// another process, a virus scanner) Windows refuses to replace it, so the move is tried again for
// about a second before it fails.
Result<void> MoveOver(const std::string& from, const std::string& to) {
  constexpr int kAttempts = 100;
  constexpr DWORD kPauseMs = 10;
  const std::wstring source = Widen(from);
  const std::wstring target = Widen(to);
  DWORD code = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    code = GetLastError();
    if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) break;
    Sleep(kPauseMs);
  }
  DeleteFileW(source.c_str());
  return SystemFailure("rename", to, code);
}

// The file a symbolic link finally names (which may not exist yet); other paths unchanged.
std::string ResolveLinks(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(FsPath(path), ec);
  return ec ? path : PathText(target);
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(FsPath(path), ignored);  // links inside are removed, never followed
}

Result<void> CheckPrivateFolderAttributes(const std::string& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemFailure("mkdir", path, ERROR_DIRECTORY);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Fail(fmt::format("{}: a link or junction, not a folder of its own", path), ErrorKind::kNotOwned);
  }
  if (!OwnedByUs(Widen(path))) {
    return Fail(fmt::format("{}: owned by another user", path), ErrorKind::kNotOwned);
  }
  return {};
}

// The C stream over an open file handle, which it then owns; the handle (or the descriptor made
// of it) is closed if no stream can be made of it.
Result<std::FILE*> AsStream(HANDLE handle, int flags, const char* mode, const std::string& path) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    return SystemFailure("open", path, ERROR_TOO_MANY_OPEN_FILES);
  }
  std::FILE* file = _fdopen(fd, mode);
  if (file == nullptr) {
    _close(fd);
    return SystemFailure("open", path, ERROR_TOO_MANY_OPEN_FILES);
  }
  return file;
}

}  // namespace

// Either separator is read; the result uses backslashes. A drive ("C:") or a leading separator
// roots the path, and ".." never climbs above that root.
std::string JoinPath(std::initializer_list<std::string_view> parts) {
  bool any = false;
  std::string root;
  std::vector<std::string_view> names;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!any) {
      if (part.size() >= 2 && part[1] == ':') {
        root = std::string(part.substr(0, 2));
        part.remove_prefix(2);
      }
      if (!part.empty() && IsSeparator(part.front())) {
        const bool unc = root.empty() && part.size() >= 2 && IsSeparator(part[1]);
        root += unc ? "\\\\" : "\\";
      }
    }
    any = true;
    while (!part.empty()) {
      const std::size_t end = part.find_first_of("\\/");
      const std::string_view name = part.substr(0, end);
      part.remove_prefix(end == std::string_view::npos ? part.size() : end + 1);
      if (name.empty() || name == ".") continue;
      if (name == ".." && !names.empty() && names.back() != "..") {
        names.pop_back();
      } else if (name != ".." || (root.empty() || root.back() != '\\')) {
        names.push_back(name);
      }
    }
  }
  if (!any) return {};
  std::string clean = root;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) clean += '\\';
    clean += names[i];
  }
  return clean.empty() ? "." : clean;
}

fs::path NativePath(const std::string& path) { return FsPath(path); }

std::string DirName(std::string_view path) {
  std::string parent = PathText(FsPath(path).parent_path());
  return parent.empty() ? "." : parent;
}

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<std::string> ReadFile(const std::string& path) { return ReadRegularFile(path, kMaxReadFileBytes); }

Result<void> MakeDirs(const std::string& path, unsigned /*mode*/) {
  if (path.empty() || IsDirectory(path)) return {};
  fs::path built;
  for (const fs::path& piece : FsPath(path)) {
    built /= piece;
    const std::string text = PathText(built);
    if (IsDirectory(text) || piece == built.root_name() || piece == built.root_directory()) continue;
    if (!CreateDirectoryW(built.c_str(), nullptr)) {
      const DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS || !IsDirectory(text)) return SystemFailure("mkdir", text, code);
    }
  }
  return {};
}

Result<std::FILE*> OpenForReading(const std::string& path) {
  // A folder cannot be opened as a file here; it is refused as reading it fails on POSIX systems.
  if (IsDirectory(path)) return Fail(fmt::format("read {}: Is a directory", path));
  HANDLE handle = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemFailure("open", path, GetLastError());
  return AsStream(handle, _O_RDONLY | _O_BINARY, "rb", path);
}

Result<std::FILE*> OpenForAppending(const std::string& path, unsigned /*newFileMode*/) {
  // Not inherited by child processes (no inheritable security attributes); shared so that the
  // user may read the file while it grows.
  HANDLE handle = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemFailure("open", path, GetLastError());
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return Fail(fmt::format("open {}: not a regular file", path));
  }
  return AsStream(handle, _O_APPEND | _O_BINARY, "ab", path);
}

void MarkHidden(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
}

// The new file takes the folder's inherited access rules; an existing file's own rules are not
// carried over, which on Windows is what every editor that saves through a new file does.
Result<void> WriteFileAtomically(const std::string& requestedPath, std::string_view bytes, unsigned /*mode*/,
                                 ExistingFileMode /*existing*/) {
  const std::string path = ResolveLinks(requestedPath);
  auto temp = WriteNewFile(DirName(path), BaseName(path), bytes, nullptr, false);
  if (!temp) return std::unexpected(temp.error());
  return MoveOver(*temp, path);
}

Result<void> CheckPrivateFolder(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return SystemFailure("stat", path, code);
  }
  return CheckPrivateFolderAttributes(path, attributes);
}

Result<void> MakePrivateFolder(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) return CheckPrivateFolderAttributes(path, attributes);
  if (auto parents = MakeDirs(DirName(path), 0777); !parents) return parents;
  PrivateAccess access;
  if (access.Attributes() == nullptr) return Fail(fmt::format("mkdir {}: the user's identity cannot be read", path));
  if (!CreateDirectoryW(Widen(path).c_str(), access.Attributes())) {
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) return CheckPrivateFolder(path);
    return SystemFailure("mkdir", path, code);
  }
  return {};
}

Result<void> WriteSecretFile(const std::string& path, std::string_view bytes, unsigned /*mode*/) {
  PrivateAccess access;
  if (access.Attributes() == nullptr) return Fail(fmt::format("write {}: the user's identity cannot be read", path));
  auto temp = WriteNewFile(DirName(path), BaseName(path), bytes, access.Attributes(), false);
  if (!temp) return std::unexpected(temp.error());
  return MoveOver(*temp, path);
}

Result<void> ReplaceFiles(const std::string& folder, std::span<const NewFile> files) {
  PrivateAccess access;
  if (access.Attributes() == nullptr) return Fail(fmt::format("write {}: the user's identity cannot be read", folder));
  std::vector<std::string> temps;
  for (const NewFile& file : files) {
    auto temp = WriteNewFile(folder, file.name, file.bytes, access.Attributes(), false);
    if (!temp) {
      for (const std::string& written : temps) DeleteFileW(Widen(written).c_str());
      return std::unexpected(temp.error());
    }
    temps.push_back(std::move(*temp));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto moved = MoveOver(temps[i], JoinPath({folder, files[i].name})); !moved) {
      for (std::size_t j = i + 1; j < temps.size(); ++j) DeleteFileW(Widen(temps[j]).c_str());
      return moved;
    }
  }
  return {};
}

// Windows cannot rename a folder over a non-empty one: the old folder steps aside under a
// temporary name first and is removed once the new one has its name (or put back on failure).
Result<void> ReplaceFolder(const std::string& path, std::span<const NewFile> files) {
  PrivateAccess access;
  if (access.Attributes() == nullptr) return Fail(fmt::format("mkdir {}: the user's identity cannot be read", path));
  const std::string parent = DirName(path);
  std::string built;
  for (int attempt = 0; attempt < 100 && built.empty(); ++attempt) {
    const std::string candidate = TemporaryName(parent, BaseName(path));
    if (CreateDirectoryW(Widen(candidate).c_str(), access.Attributes())) {
      built = candidate;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return Fail(fmt::format("mkdir {}: cannot create a temporary folder in {}: {}", path, parent,
                              SystemMessage(GetLastError())));
    }
  }
  if (built.empty()) return Fail(fmt::format("mkdir {}: cannot create a temporary folder in {}", path, parent));
  auto failed = [&](std::unexpected<Error> failure) -> Result<void> {
    RemoveTree(built);
    return failure;
  };
  for (const NewFile& file : files) {
    if (auto written = WriteNewFile(built, file.name, file.bytes, nullptr, true); !written) {
      return failed(std::unexpected(written.error()));
    }
  }
  if (MoveFileExW(Widen(built).c_str(), Widen(path).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  if (!PathExists(path)) return failed(SystemFailure("rename", path, GetLastError()));
  const std::string aside = TemporaryName(parent, BaseName(path));
  if (!MoveFileExW(Widen(path).c_str(), Widen(aside).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return failed(SystemFailure("rename", path, GetLastError()));
  }
  if (!MoveFileExW(Widen(built).c_str(), Widen(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    MoveFileExW(Widen(aside).c_str(), Widen(path).c_str(), MOVEFILE_WRITE_THROUGH);  // the old one back
    return failed(SystemFailure("rename", path, code));
  }
  RemoveTree(aside);
  return {};
}

void RemoveStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = PathText(it->path().filename());
    const std::size_t suffix = kTemporaryMark.size() + 6;
    if (name.size() >= 2 + suffix && name.front() == '.' &&
        name.substr(name.size() - suffix, kTemporaryMark.size()) == kTemporaryMark) {
      stale.push_back(it->path());
    }
  }
  for (const fs::path& entry : stale) fs::remove_all(entry, ec);
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  if (IsDirectory(path)) return Fail(fmt::format("read {}: Is a directory", path));
  Handle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return SystemFailure("open", path, GetLastError());
  // A device or a pipe in its place is refused instead of read without end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return Fail(fmt::format("read {}: not a regular file", path));
  const auto tooLarge = [&] { return Fail(fmt::format("read {}: larger than {} bytes", path, maxBytes)); };
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > maxBytes) return tooLarge();
  auto bytes = ReadAll(file.get(), path, maxBytes);
  if (bytes && bytes->size() > maxBytes) return tooLarge();
  return bytes;
}

// A named mutex stands for the folder (Windows cannot lock a folder itself): every process that
// names the same folder the same way waits for it. A holder that dies releases it.
Result<FolderLock> FolderLock::Take(const std::string& folder, std::chrono::milliseconds limit,
                                    const std::function<void()>& waiting) {
  std::error_code ec;
  std::wstring key = fs::absolute(FsPath(folder), ec).lexically_normal().native();
  for (wchar_t& c : key) c = c == L'\\' ? L'/' : static_cast<wchar_t>(towlower(c));
  const std::wstring name = L"Local\\zanthe-containers-lock:" + std::to_wstring(std::hash<std::wstring>{}(key));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return SystemFailure("lock", folder, GetLastError());
  // Another holder is named after a second; the wait ends at the limit.
  const auto limitMs = static_cast<DWORD>(limit.count());
  DWORD waited = WaitForSingleObject(mutex, limitMs < 1000 ? limitMs : 1000);
  if (waited == WAIT_TIMEOUT && limitMs > 1000) {
    if (waiting) waiting();
    waited = WaitForSingleObject(mutex, limitMs - 1000);
  }
  if (waited == WAIT_TIMEOUT) {
    CloseHandle(mutex);
    return Fail(fmt::format("lock {}: held by another process for {} s", folder,
                            std::chrono::duration_cast<std::chrono::seconds>(limit).count()),
                ErrorKind::kLockTimeout);
  }
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const DWORD code = GetLastError();
    CloseHandle(mutex);
    return SystemFailure("lock", folder, code);
  }
  // Kernel handles fit in 32 bits on 64-bit Windows, by the system's own guarantee.
  return FolderLock(static_cast<int>(reinterpret_cast<intptr_t>(mutex)));
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd_));
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// Ctrl-C and Ctrl-Break are ignored while the steps run; closing the console still ends us.
HeldInterrupts::HeldInterrupts() { SetConsoleCtrlHandler(nullptr, TRUE); }

HeldInterrupts::~HeldInterrupts() { SetConsoleCtrlHandler(nullptr, FALSE); }

}  // namespace zt::platform
