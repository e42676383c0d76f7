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

// Buffers text for a file descriptor it does not own. A failed write is dropped: there is nowhere
// left to report it. The destructor flushes.
class FdWriter final : public TextWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  ~FdWriter() override { Flush(); }
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  void Write(std::string_view text) override;
  void Flush() override;

 private:
  void FlushLocked();

  static constexpr std::size_t kBufferSize = std::size_t{8} << 10;
  int fd_;
  std::mutex mutex_;
  std::string buffer_;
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
  virtual bool ReadLine(std::string& line) = 0;
};

// Lines from a file descriptor it does not own.
class FdLineReader final : public LineReader {
 public:
  explicit FdLineReader(int fd) : fd_(fd) {}
  bool ReadLine(std::string& line) override;

 private:
  int fd_;
  std::string pending_;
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

// The process's standard input, read in lines.
LineReader& StandardInput();

}  // namespace zt::platform
