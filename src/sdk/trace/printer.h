// The kinds of trace logger. Entries arrive already rendered; Println and Printf only assemble
// the text of one entry and hand it to Print, so every entry reaches the destination whole.
#pragma once

#include <fmt/format.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace zt {

class Printer {
 public:
  virtual ~Printer() = default;

  // One entry: the text, plus a line end unless it already ends with one.
  virtual void Print(std::string_view text) = 0;

  // One entry made of the values with a blank between every two.
  void Println(std::initializer_list<std::string_view> values);

  // One entry rendered from a compile-time template ({fmt} syntax).
  template <class... Args>
  void Printf(fmt::format_string<Args...> format, Args&&... args) {
    Print(fmt::format(format, std::forward<Args>(args)...));
  }
};

class Closer {
 public:
  virtual ~Closer() = default;
  virtual Result<void> Close() = 0;
};

class PrinterCloser : public Printer, public Closer {};

// Discards every entry.
class NullLogger final : public Printer {
 public:
  void Print(std::string_view) override {}
};

// A list the way a trace entry shows it: "[v1 v2]".
std::string ListText(const std::vector<std::string>& values);

}  // namespace zt
