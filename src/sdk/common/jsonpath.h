// Reading and writing single values inside a decoded JSON document by a dotted path such as
// repos[0].name. A key step selects an object member, an index step a list element, and [*] the
// list itself; a key applied to a list fans out over its elements.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zt::jsonpath {

const Error& InvalidPathErr();         // "invalid path"
const Error& PathTypeNotMatchedErr();  // "path type not matched"
const Error& PathNotFoundErr();        // "path not found"

// An expression step; selecting all of a list yields the list itself.
class Expression {
 public:
  virtual ~Expression() = default;
  virtual const nlohmann::json& Evaluate(const nlohmann::json& value) const = 0;
};

class SelectAll final : public Expression {
 public:
  const nlohmann::json& Evaluate(const nlohmann::json& value) const override { return value; }
  bool operator==(const SelectAll&) const { return true; }
};

using Step = std::variant<std::string, long long, SelectAll>;

Result<std::vector<Step>> ParsePath(std::string_view path);

// The value at the path (a copy); the empty path gives the whole document.
Result<nlohmann::json> Get(const nlohmann::json& document, std::string_view path);

// Stores the value at the path in place. Intermediate members are never created.
Result<void> Set(nlohmann::json& document, std::string_view path, nlohmann::json value);

}  // namespace zt::jsonpath
