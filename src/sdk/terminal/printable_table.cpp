#include "sdk/terminal/printable_table.h"

#include <algorithm>

#include "sdk/terminal/colors.h"

namespace zt {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Byte length of the well-formed UTF-8 sequence at pos, or 1 for a byte that starts none.
std::size_t SequenceSize(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(pos);
  std::size_t size = 1;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (pos + size > text.size() || at(pos + 1) < low || at(pos + 1) > high) return 1;
  for (std::size_t i = 2; i < size; ++i) {
    if (!IsContinuation(at(pos + i))) return 1;
  }
  return size;
}

}  // namespace

std::size_t calculateStringWidth(std::string_view text) {
  const std::string plain = Decolorize(text);
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < plain.size();) {
    const std::size_t size = SequenceSize(plain, pos);
    width += size == 3 ? 2 : 1;
    pos += size;
  }
  return width;
}

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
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
  writer.flush();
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
