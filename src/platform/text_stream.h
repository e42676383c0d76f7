// Text in and out of the process without the C++ stream library: a writer that buffers in front
// of a file descriptor (the standard output and error), a reader that takes lines from one (the
// standard input), and string-backed twins that tests hand to the same code. Building the standard
// stream objects sets up the C++ locale machinery, which costs more at start than the rest of a
// short command; nothing here needs it.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace zt::platform {

// Where text goes. Write may keep the text in a buffer; Flush hands everything written so far to
// the destination. Both may be called from several threads; each call's text stays whole.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void Flush() = 0;

  TextWriter& operator<<(std::string_view text) {
    Write(text);
    return *this;
  }
  TextWriter& operator<<(char c) {
    Write(std::string_view(&c, 1));
    return *this;
  }
};

// Buffers text for a file descriptor it does not own. The first failed write is remembered (its
// system error number) and ends the writing: nothing more goes to the descriptor, so a full disk
// never gets a later piece of the output without the earlier one. The destructor flushes.
class FdWriter final : public TextWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  ~FdWriter() override { Flush(); }
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  void Write(std::string_view text) override;
  void Flush() override;
  // The system error number of the first write that failed; 0 while none has.
  int WriteError() const;

 private:
  void FlushLocked();
  void WriteAllLocked(std::string_view text);

  static constexpr std::size_t kBufferSize = std::size_t{8} << 10;
  int fd_;
  mutable std::mutex mutex_;
  std::string buffer_;
  int writeError_ = 0;
};

// Keeps everything written, for a test to read.
class StringWriter final : public TextWriter {
 public:
  void Write(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  void Flush() override {}
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// Where lines come from.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // The next line without its line end. False, with `line` holding what there was, when the
  // input ended (or failed) before a line end. What arrived after the line is kept for the next.
  [[nodiscard]] virtual bool ReadLine(std::string& line) = 0;
};

// The longest line a reader hands out (without its line end). A longer one is not an answer
// anybody typed: reading it ends the input (ReadLine returns false with an empty line), so that
// an endless line (standard input from /dev/zero) costs neither unbounded memory nor time.
inline constexpr std::size_t kMaxInputLineLength = std::size_t{64} << 10;

// Lines from a file descriptor it does not own, up to kMaxInputLineLength each.
class FdLineReader final : public LineReader {
 public:
  explicit FdLineReader(int fd) : fd_(fd) {}
  bool ReadLine(std::string& line) override;

 private:
  int fd_;
  std::string pending_;
  std::size_t searched_ = 0;  // bytes at the start of pending_ known to hold no line end
  bool ended_ = false;        // after an overlong line nothing more is read
};

// Lines from a fixed text.
class StringLineReader final : public LineReader {
 public:
  explicit StringLineReader(std::string text = {}) : text_(std::move(text)) {}
  bool ReadLine(std::string& line) override;

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// The process's standard output and standard error, created on first use and flushed at exit.
// Output that must come before a child process's or before the end of an abnormal path is flushed
// with FlushStandardWriters (standard output first, then standard error).
TextWriter& StandardOutput();
TextWriter& StandardError();
void FlushStandardWriters();
// The system error number of the first write to standard output that failed; 0 while none has.
[[nodiscard]] int StandardOutputWriteError();

// The process's standard input, read in lines.
LineReader& StandardInput();

}  // namespace zt::platform
