// Left-aligned text columns: every column is padded to its widest visible cell, measured over the
// rows of a Print together with the header, and the header line is written by the first Print.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_stream.h"
#include "sdk/terminal/table.h"

namespace zt {

// Visible width of a text: colour sequences count nothing, a code point of three UTF-8 bytes
// (the CJK range) counts two columns, every other code point or stray byte one.
std::size_t CalculateStringWidth(std::string_view text);

class PrintableTable final : public Table {
 public:
  PrintableTable(platform::TextWriter& writer, std::vector<std::string> headers);

  // A row may have fewer cells than there are headers. Cells beyond the last header are written
  // unpadded, like the last column.
  void Add(const std::vector<std::string>& cells) override;
  void Print() override;
  void Measure(const std::vector<std::string>& cells) override;
  void PrintMeasured(const std::vector<std::string>& cells) override;

 private:
  void PrintHeaderOnce();
  std::string CellValue(std::size_t column, std::string_view value) const;
  void PrintRow(const std::vector<std::string>& cells, bool isHeader);

  platform::TextWriter& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> maxSizes_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace zt
