/*
 * Turns a file of environment settings into "NAME=value" strings, in file order and with repeated
 * names kept. ParseEnvFile has ReadAll load the whole file, then walks it line by line through
 * views into that text, filling in names without a value from the process's own environment. The
 * first bad line ends the parse with an error, so no partial list is returned.
 */
#include "containers-plugin/commands/envfile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "platform/environment.h"

namespace zt {

namespace {

// A longer line (without its line end) is refused rather than read.
constexpr std::size_t kMaxLineLength = 64 * 1024;

std::unexpected<Error> SystemFailure(std::string_view operation, const std::string& path, int code) {
  return Fail(fmt::format("{} {}: {}", operation, path, std::generic_category().message(code)));
}

std::string_view TrimLeft(std::string_view text, std::string_view characters) {
  std::size_t start = text.find_first_not_of(characters);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  text = TrimLeft(text, kSpace);
  std::size_t end = text.find_last_not_of(kSpace);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The value of a variable in this process's environment; empty when it is not set.
std::string EnvironmentValue(std::string_view name) {
  // An environment name ends at its first NUL, so a name holding one could otherwise be looked up
  // as the shorter name before it.
  if (name.find('\0') != std::string_view::npos) return "";
  return platform::GetEnv(std::string(name)).value_or("");
}

Result<std::string> ReadAll(const std::string& filename) {
  // The C standard does not require fopen or fread to set errno. Clearing it first keeps an older
  // error from being reported, and EIO stands in when it is still zero.
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(filename.c_str(), "rb"), &std::fclose);
  if (!file) return SystemFailure("open", filename, errno != 0 ? errno : EIO);
  std::string bytes;
  char buffer[16 * 1024];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(file.get())) return SystemFailure("read", filename, errno != 0 ? errno : EIO);
  return bytes;
}

}  // namespace

Error ErrBadEnvVariable(std::string_view msg) {
  return Error{fmt::format("poorly formatted environment: {}", msg), std::string(kBadEnvVariableKind)};
}

Result<std::vector<std::string>> ParseEnvFile(const std::string& filename) {
  Result<std::string> content = ReadAll(filename);
  if (!content) return std::unexpected(content.error());
  // This and the views below point into content, which must stay alive and unchanged through the
  // loop; the results are copied into strings.
  std::string_view rest = *content;

  std::vector<std::string> lines;
  for (std::size_t number = 1; !rest.empty(); ++number) {
    std::size_t end = rest.find('\n');
    // Without a further newline, end is npos and the view takes all that remains, so a last line
    // needs no line end. A final newline adds no extra empty line.
    std::string_view raw = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    if (raw.size() > kMaxLineLength) {
      return Fail(fmt::format("{}: line {} is longer than 64 KiB", filename, number));
    }

    // Only the left side is trimmed, so blanks at the end of a line with "=" stay part of the
    // value.
    std::string_view line = TrimLeft(raw, whiteSpaces);
    if (line.empty() || line.starts_with('#')) continue;

    std::size_t equals = line.find('=');
    // Without "=" the whole line counts as the name and is checked for blanks; with one, blanks
    // after it are not checked.
    std::string_view variable = line.substr(0, equals);
    if (variable.find_first_of(whiteSpaces) != std::string_view::npos) {
      return std::unexpected(ErrBadEnvVariable(fmt::format("variable '{}' has white spaces", variable)));
    }
    if (equals != std::string_view::npos) {
      lines.push_back(std::string(line));  // the value exactly as written
    } else {
      // A line holding just HOME becomes "HOME=" followed by this process's value, or plain
      // "HOME=" when it is not set.
      std::string_view name = TrimSpace(line);
      lines.push_back(std::string(name) + "=" + EnvironmentValue(name));
    }
  }
  return lines;
}

}  // namespace zt
