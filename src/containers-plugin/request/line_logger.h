// A line logger: each entry is one line made of the prefix (exactly as set, no blank added), the
// local date as YYYY/MM/DD, a blank, the local time as HH:MM:SS, a blank and the message, plus a
// line end unless the message already ends with one. Entries are written whole, so lines of
// concurrent tasks never mix.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_stream.h"

namespace zt {

class LineLogger {
 public:
  LineLogger(platform::TextWriter& out, std::string prefix) : out_(&out), prefix_(std::move(prefix)) {}

  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  const std::string& Prefix() const { return prefix_; }

  // One entry holding the message as it is (it is never used as a template).
  void Print(std::string_view message);
  // One entry holding two operands joined by one blank.
  void Println(std::string_view first, std::string_view second);

 private:
  platform::TextWriter* out_;
  std::string prefix_;
};

}  // namespace zt
