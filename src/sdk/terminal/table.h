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
};

}  // namespace zt
