#include "containers-plugin/commands/group/envfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "base/trim.h"
#include "platform/environment.h"
#include "platform/filesystem.h"

namespace zt {

namespace {

// A longer line (without its line end) is refused rather than read.
constexpr std::size_t kMaxLineLength = 64 * 1024;
// A larger file is refused once this much has been read: an environment is a few lines, and
// a name such as /dev/zero must not be read until memory runs out.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

std::unexpected<Error> SystemFailure(std::string_view operation, const std::string& path, int code) {
  return Fail(fmt::format("{} {}: {}", operation, path, std::generic_category().message(code)));
}

std::string_view TrimLeft(std::string_view text, std::string_view characters) {
  std::size_t start = text.find_first_not_of(characters);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The value of a variable in this process's environment; empty when it is not set.
std::string EnvironmentValue(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return "";
  return platform::GetEnv(std::string(name)).value_or("");
}

// Hands out the lines of a file one at a time, within the bounds above; only the current line is
// held in memory.
class BoundedLines {
 public:
  explicit BoundedLines(const std::string& filename) : filename_(filename) {}

  Result<void> Open() {
    Result<std::FILE*> opened = platform::OpenForReading(filename_);
    if (!opened) return std::unexpected(opened.error());
    file_.reset(*opened);
    return {};
  }

  // The next line without its line end (and without a carriage return before it); false at the end
  // of the file. The number of the line handed out last is `number`.
  Result<bool> Next(std::string& line) {
    line.clear();
    for (;;) {
      if (at_ == chunkSize_) {
        if (auto filled = Fill(); !filled) return std::unexpected(filled.error());
        if (chunkSize_ == 0) {
          if (line.empty() && !midLine_) return false;
          return Finish(line);
        }
      }
      const char* start = chunk_ + at_;
      const auto* end = static_cast<const char*>(std::memchr(start, '\n', chunkSize_ - at_));
      const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - start) : chunkSize_ - at_;
      // One more byte than the longest line may hold its carriage return.
      if (line.size() + length > kMaxLineLength + 1) return TooLong();
      line.append(start, length);
      at_ += length;
      midLine_ = true;
      if (end != nullptr) {
        ++at_;
        return Finish(line);
      }
    }
  }

  std::size_t number = 0;

 private:
  Result<void> Fill() {
    at_ = 0;
    const std::size_t room = std::min(sizeof chunk_, kMaxFileSize + 1 - read_);
    errno = 0;
    chunkSize_ = std::fread(chunk_, 1, room, file_.get());
    read_ += chunkSize_;
    if (read_ > kMaxFileSize) return Fail(fmt::format("{}: the file is larger than 1 MiB", filename_));
    if (chunkSize_ == 0 && std::ferror(file_.get())) return SystemFailure("read", filename_, errno != 0 ? errno : EIO);
    return {};
  }

  Result<bool> Finish(std::string& line) {
    ++number;
    midLine_ = false;
    if (line.ends_with('\r')) line.pop_back();
    if (line.size() > kMaxLineLength) return TooLong();
    return true;
  }

  std::unexpected<Error> TooLong() const {
    return Fail(fmt::format("{}: line {} is longer than 64 KiB", filename_, number + (midLine_ ? 1 : 0)));
  }

  const std::string& filename_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
  char chunk_[16 * 1024];
  std::size_t chunkSize_ = 0;
  std::size_t at_ = 0;
  std::size_t read_ = 0;
  bool midLine_ = false;
};

}  // namespace

Error ErrBadEnvVariable(std::string_view msg) { return Error{fmt::format("poorly formatted environment: {}", msg)}; }

Result<std::vector<std::string>> ParseEnvFile(const std::string& filename) {
  BoundedLines source(filename);
  if (auto opened = source.Open(); !opened) return std::unexpected(opened.error());

  std::vector<std::string> lines;
  std::string rawLine;
  for (;;) {
    Result<bool> next = source.Next(rawLine);
    if (!next) return std::unexpected(next.error());
    if (!*next) break;
    const std::string_view raw = rawLine;

    std::string_view line = TrimLeft(raw, kWhiteSpaces);
    if (line.empty() || line.starts_with('#')) continue;

    // A NUL byte would cut the entry short wherever it is handed on as C text (the name, or the
    // value, silently shortened), so the file is refused rather than sent altered.
    if (line.find('\0') != std::string_view::npos) {
      return Fail(fmt::format("{}: line {} holds a NUL byte", filename, source.number));
    }

    std::size_t equals = line.find('=');
    std::string_view variable = line.substr(0, equals);
    if (variable.find_first_of(kWhiteSpaces) != std::string_view::npos) {
      return std::unexpected(ErrBadEnvVariable(fmt::format("variable '{}' has white spaces", variable)));
    }
    if (equals != std::string_view::npos) {
      lines.push_back(std::string(line));  // the value exactly as written
    } else {
      std::string_view name = TrimSpace(line);
      lines.push_back(std::string(name) + "=" + EnvironmentValue(name));
    }
  }
  return lines;
}

Result<std::vector<std::string>> ReadKVStrings(const std::vector<std::string>& files,
                                               const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (const std::string& file : files) {
    Result<std::vector<std::string>> lines = ParseEnvFile(file);
    if (!lines) return std::unexpected(lines.error());
    entries.insert(entries.end(), lines->begin(), lines->end());
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

}  // namespace zt
