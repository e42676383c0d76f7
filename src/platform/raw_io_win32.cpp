#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/raw_io.h"
#include "platform/terminal.h"
#include "platform/wide_text_win32.h"

namespace zt::platform {

namespace {

HANDLE StreamHandle(int fd) {
  if (fd == kStdoutFd) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (fd == kStderrFd) return GetStdHandle(STD_ERROR_HANDLE);
  if (fd == kStdinFd) return GetStdHandle(STD_INPUT_HANDLE);
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// How many bytes at the end of the text begin a UTF-8 sequence that is not complete yet.
std::size_t IncompleteTail(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xc0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// A console that does not render escape sequences itself would print them as text: they are
// left out, and the text shows plain.
std::string WithoutEscapeSequences(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
      i = end;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

struct ConsoleOutput {
  std::mutex mutex;
  std::string pending[3];  // per stream: the start of a character whose other bytes follow
};
ConsoleOutput& Consoles() {
  static ConsoleOutput consoles;
  return consoles;
}

// Text for a console goes through the wide API, so that every character shows whatever the
// console's code page; the bytes of one character may arrive in two writes.
long WriteToConsole(HANDLE handle, int fd, const char* data, std::size_t size) {
  ConsoleOutput& consoles = Consoles();
  std::lock_guard lock(consoles.mutex);
  std::string& pending = consoles.pending[fd >= 0 && fd < 3 ? fd : 1];
  std::string text = pending + std::string(data, size);
  const std::size_t tail = IncompleteTail(text);
  pending = text.substr(text.size() - tail);
  text.erase(text.size() - tail);  // erase, not resize: it only ever shortens the text
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    text = WithoutEscapeSequences(text);
  }
  const std::wstring wide = Widen(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
    if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0) {
      errno = ErrnoOf(GetLastError());
      return -1;
    }
    done += written;
  }
  return static_cast<long>(size);
}

struct ConsoleInput {
  std::mutex mutex;
  std::string pending;  // converted text not handed out yet
};

// Typed text comes from the console as UTF-16 with CR LF line ends; the reader gets UTF-8 and LF.
long ReadFromConsole(HANDLE handle, char* data, std::size_t size) {
  static ConsoleInput input;
  std::lock_guard lock(input.mutex);
  while (input.pending.empty()) {
    wchar_t buffer[1024];
    DWORD got = 0;
    if (!ReadConsoleW(handle, buffer, 1024, &got, nullptr)) {
      errno = ErrnoOf(GetLastError());
      return -1;
    }
    if (got == 0) return 0;
    std::string text = Narrow(std::wstring_view(buffer, got));
    // Ctrl-Z at the start of a line ends the input, as for every console program.
    if (text.starts_with("\x1a")) return 0;
    for (char c : text) {
      if (c != '\r') input.pending += c;
    }
  }
  const std::size_t n = std::min(size, input.pending.size());
  input.pending.copy(data, n);
  input.pending.erase(0, n);
  return static_cast<long>(n);
}

// The C library's own standard streams (the trace writes through them) pass bytes unchanged too:
// its text mode would put a carriage return before every line end.
const bool kStandardStreamsBinary = [] {
  for (int fd : {kStdinFd, kStdoutFd, kStderrFd}) _setmode(fd, _O_BINARY);
  return true;
}();

}  // namespace

// Anything but a console gets the bytes exactly as given: no carriage return is added before a
// line end, as the C library's text mode would.
long WriteSome(int fd, const char* data, std::size_t size) {
  HANDLE handle = StreamHandle(fd);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (IsConsole(handle)) return WriteToConsole(handle, fd, data, size);
  DWORD written = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::WriteFile(handle, data, chunk, &written, nullptr)) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  return static_cast<long>(written);
}

long ReadSome(int fd, char* data, std::size_t size) {
  HANDLE handle = StreamHandle(fd);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (IsConsole(handle)) return ReadFromConsole(handle, data, size);
  DWORD got = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(handle, data, chunk, &got, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer is done
    errno = ErrnoOf(code);
    return -1;
  }
  return static_cast<long>(got);
}

}  // namespace zt::platform
