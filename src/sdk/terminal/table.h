// Left-aligned text columns with a coloured header line (PrintableTable implements it).
#pragma once

#include <string>
#include <vector>

namespace zt {

class Table {
 public:
  virtual ~Table() = default;
  virtual void Add(const std::vector<std::string>& cells) = 0;
  virtual void Print() = 0;
  // A table too large to keep as rows is shown in two passes over its rows, never kept: each row
  // given to Measure, then each again, in the same order, to PrintMeasured; then Print.
  virtual void Measure(const std::vector<std::string>& cells) = 0;
  virtual void PrintMeasured(const std::vector<std::string>& cells) = 0;
};

}  // namespace zt
