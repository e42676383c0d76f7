/*
 * Lays out rows in columns, either buffered by Add and written by Print, or streamed by a caller
 * that passes its rows to Measure before writing them with PrintMeasured. Both ways share the
 * column widths, which only grow and carry over to later prints, and the flag that keeps the
 * header to one line.
 */
#include "sdk/terminal/printable_table.h"

#include <algorithm>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/utf8.h"

namespace zt {

std::size_t CalculateStringWidth(std::string_view text) {
  const std::string plain = Decolorize(text);
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < plain.size();) {
    // A byte that starts no well-formed sequence counts as one column of its own.
    const Utf8Sequence sequence = ReadUtf8Sequence(plain, pos);
    const std::size_t size = sequence.valid ? sequence.size : 1;
    width += size == 3 ? 2 : 1;
    pos += size;
  }
  return width;
}

PrintableTable::PrintableTable(platform::TextWriter& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {}

void PrintableTable::Add(const std::vector<std::string>& cells) { rows_.push_back(cells); }

void PrintableTable::Print() {
  // All rows are measured before the header is written, because the header is padded to the same
  // widths.
  for (const auto& row : rows_) Measure(row);
  PrintHeaderOnce();
  for (const auto& row : rows_) PrintRow(row, false);
  rows_.clear();
  writer_.Flush();
}

void PrintableTable::PrintMeasured(const std::vector<std::string>& cells) {
  PrintHeaderOnce();
  PrintRow(cells, false);
}

void PrintableTable::PrintHeaderOnce() {
  if (headerPrinted_) return;
  Measure(headers_);
  PrintRow(headers_, true);
  headerPrinted_ = true;
}

void PrintableTable::Measure(const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size() && i < maxSizes_.size(); ++i) {
    maxSizes_[i] = std::max(maxSizes_[i], CalculateStringWidth(cells[i]));
  }
}

std::string PrintableTable::CellValue(std::size_t column, std::string_view value) const {
  std::string cell(value);
  // Adding to the column instead of subtracting from the size stays correct with no headers, and
  // the test also keeps the maxSizes_ index in range. In a column 5 wide, "ab" gets 3 blanks and
  // then the 3 of the separator.
  if (column + 1 < headers_.size()) {
    const std::size_t width = CalculateStringWidth(value);
    if (maxSizes_[column] > width) cell.append(maxSizes_[column] - width, ' ');
  }
  return cell + "   ";
}

void PrintableTable::PrintRow(const std::vector<std::string>& cells, bool isHeader) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (isHeader) {
      // Colouring before padding does not disturb alignment, because the width calculation strips
      // colour sequences.
      line += CellValue(i, HeaderColor(cells[i]));
    } else {
      line += CellValue(i, i == 0 ? TableContentHeaderColor(cells[i]) : cells[i]);
    }
  }
  writer_ << line << '\n';
}

}  // namespace zt
