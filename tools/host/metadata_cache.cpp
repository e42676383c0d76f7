#include "metadata_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace zt::host {

namespace {

// A record holds some sixty short names; anything much larger is not one of ours.
constexpr std::size_t kMaxRecordSize = 1024 * 1024;
// The first line of a record: what it is, and the version of its layout.
constexpr std::string_view kRecordTag = "skyloft-standin commands 1";

std::optional<std::string> CacheFolder() {
  // Relative values are ignored, as the XDG base directory rules ask.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/skyloft-standin";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.cache/skyloft-standin";
  }
  return std::nullopt;
}

long long Nanoseconds(const struct timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

std::optional<PluginFile> Examine(const std::string& plugin) {
  char resolved[PATH_MAX];
  if (::realpath(plugin.c_str(), resolved) == nullptr) return std::nullopt;
  struct stat status {};
  if (::stat(resolved, &status) != 0) return std::nullopt;
  return PluginFile{
      .path = resolved,
      .device = static_cast<unsigned long long>(status.st_dev),
      .inode = static_cast<unsigned long long>(status.st_ino),
      .size = static_cast<long long>(status.st_size),
      .modifiedNs = Nanoseconds(status.st_mtim),
      .changedNs = Nanoseconds(status.st_ctim),
  };
}

// The cache file's name: a stable hash of the path (64-bit FNV-1a), so each plug-in path has one.
std::string FileNameFor(std::string_view path) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
  return name + ".commands";
}

// The lines that must match for a record to count: the tag, the path, and the file's identity.
std::string RecordHeader(const PluginFile& plugin) {
  return std::string(kRecordTag) + "\n" + plugin.path + "\n" + std::to_string(plugin.device) + " " +
         std::to_string(plugin.inode) + " " + std::to_string(plugin.size) + " " + std::to_string(plugin.modifiedNs) +
         " " + std::to_string(plugin.changedNs) + "\n";
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[16 * 1024];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + static_cast<std::size_t>(n) > kMaxRecordSize) {
      ::close(fd);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Creates the folder and its missing parents, private to the user.
bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<MetadataCache> MetadataCache::For(const std::string& plugin) {
  std::optional<std::string> folder = CacheFolder();
  if (!folder) return std::nullopt;
  std::optional<PluginFile> file = Examine(plugin);
  if (!file) return std::nullopt;
  std::string cacheFile = *folder + "/" + FileNameFor(file->path);
  return MetadataCache(std::move(*file), std::move(cacheFile));
}

// A record is its header followed by one command name per line, each line ended. Read on every
// command, so it is plain lines rather than JSON.
std::optional<CommandNames> MetadataCache::Read() const {
  const std::optional<std::string> text = ReadSmallFile(file_);
  const std::string header = RecordHeader(plugin_);
  if (!text || !text->starts_with(header) || (text->size() > header.size() && text->back() != '\n')) {
    return std::nullopt;
  }
  CommandNames names;
  for (std::size_t start = header.size(); start < text->size();) {
    const std::size_t end = text->find('\n', start);
    names.emplace_back(*text, start, end - start);
    start = end + 1;
  }
  return names;
}

void MetadataCache::Write(const CommandNames& names) const {
  std::string text = RecordHeader(plugin_);
  for (const std::string& name : names) {
    if (name.find('\n') != std::string::npos) return;  // cannot be kept as a line: read it every time
    text += name;
    text += '\n';
  }
  const std::string folder = file_.substr(0, file_.rfind('/'));
  if (!MakeFolders(folder)) return;
  std::string temporary = file_ + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = WriteAll(fd, text);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), file_.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace zt::host
