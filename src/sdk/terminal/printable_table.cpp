#include "sdk/terminal/printable_table.h"

#include <algorithm>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/utf8.h"

namespace zt {

std::size_t calculateStringWidth(std::string_view text) {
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
    : writer(writer), headers(std::move(headers)), maxSizes(this->headers.size(), 0) {}

void PrintableTable::Add(const std::vector<std::string>& cells) { rows.push_back(cells); }

void PrintableTable::Print() {
  for (const auto& row : rows) measure(row);
  measure(headers);

  if (!headerPrinted) {
    printRow(headers, true);
    headerPrinted = true;
  }
  for (const auto& row : rows) printRow(row, false);
  rows.clear();
  writer.Flush();
}

void PrintableTable::measure(const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size() && i < maxSizes.size(); ++i) {
    maxSizes[i] = std::max(maxSizes[i], calculateStringWidth(cells[i]));
  }
}

std::string PrintableTable::cellValue(std::size_t column, std::string_view value) const {
  std::string cell(value);
  if (column + 1 < headers.size()) {
    const std::size_t width = calculateStringWidth(value);
    if (maxSizes[column] > width) cell.append(maxSizes[column] - width, ' ');
  }
  return cell + "   ";
}

void PrintableTable::printRow(const std::vector<std::string>& cells, bool isHeader) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (isHeader) {
      line += cellValue(i, HeaderColor(cells[i]));
    } else {
      line += cellValue(i, i == 0 ? TableContentHeaderColor(cells[i]) : cells[i]);
    }
  }
  writer << line << '\n';
}

}  // namespace zt
