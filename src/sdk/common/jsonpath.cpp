/*
 * Reads and replaces values in a JSON tree by a path such as "items[0].name". ParsePath turns the
 * text into steps, each a member name, an index or a select-all, and GetAt or SetAt follows them
 * down the tree by recursion. A name that meets a list is applied to its elements without using up
 * the step, except as the last step of a Set. Get returns a copy, while Set changes the document
 * in place.
 */
#include "sdk/common/jsonpath.h"

#include <optional>

#include "base/integer.h"

namespace zt::jsonpath {

using nlohmann::json;

const Error& InvalidPathErr() {
  static const Error error{"invalid path"};
  return error;
}
const Error& PathTypeNotMatchedErr() {
  static const Error error{"path type not matched"};
  return error;
}
const Error& PathNotFoundErr() {
  // Carries its own kind, so a caller can recognise a missing value without comparing texts.
  static const Error error{"path not found", ErrorKind::kPathNotFound};
  return error;
}

namespace {

std::unexpected<Error> Unexpected(const Error& error) { return std::unexpected<Error>(error); }

// White space as a regular expression's \s sees it in the C locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A token of a path: an optional name, which does not start with a digit and holds no blank and
// no "[", then an optional bracketed part: "[", at least one character other than a line end, and
// a closing "]" at the very end (so "a[1][2]" has the bracketed text "1][2"). Read by hand in one
// pass: a backtracking regular expression recurses once per character and overflows the stack on
// long tokens.
struct TokenParts {
  std::string_view name;
  std::optional<std::string_view> bracketed;  // the text between the outer brackets
};

// Splits "items[0]" into the name "items" and the bracketed text "0"; "[*]" has an empty name.
// Returns nothing for "1a", "a b", "a[]" and "a[0".
std::optional<TokenParts> SplitToken(std::string_view token) {
  const size_t open = token.find('[');
  // Without a "[" the position is npos, and substr then takes the whole token as the name.
  TokenParts parts{token.substr(0, open), std::nullopt};
  if (!parts.name.empty() && parts.name.front() >= '0' && parts.name.front() <= '9') return std::nullopt;
  for (char c : parts.name) {
    if (IsBlank(c)) return std::nullopt;
  }
  if (open == std::string_view::npos) return parts;
  std::string_view bracket = token.substr(open);
  if (bracket.size() < 3 || bracket.back() != ']') return std::nullopt;
  std::string_view inner = bracket.substr(1, bracket.size() - 2);
  if (inner.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  parts.bracketed = inner;
  return parts;
}

bool IndexOutside(long long index, const json& list) {
  // A list of 3 accepts 0 to 2; negative numbers do not count from the end.
  return index < 0 || static_cast<unsigned long long>(index) >= list.size();
}

// Turns away the library's binary and discarded values, which are no JSON kinds.
bool IsDocumentKind(const json& value) {
  return value.is_null() || value.is_string() || value.is_number() || value.is_boolean() || value.is_array() ||
         value.is_object();
}

using Steps = std::vector<Step>;
using StepIt = Steps::const_iterator;

Result<json> GetAt(const json& value, StepIt step, StepIt end) {
  if (step == end) {
    if (IsDocumentKind(value)) return value;
    return Unexpected(PathTypeNotMatchedErr());
  }
  if (value.is_object()) {
    const auto* key = std::get_if<std::string>(&*step);
    if (!key) return Unexpected(PathTypeNotMatchedErr());
    auto member = value.find(*key);
    if (member == value.end()) return Unexpected(PathNotFoundErr());
    return GetAt(*member, step + 1, end);
  }
  if (value.is_array()) {
    // The step is passed on unchanged, so lists within lists are searched too: "a" on
    // [[{"a":1}],[{"a":2}]] gives [[1],[2]]. An empty list gives an empty list.
    if (std::holds_alternative<std::string>(*step)) {
      json results = json::array();
      for (const json& element : value) {
        auto result = GetAt(element, step, end);
        // One element that fails makes the whole read fail, but a null result is merely left out:
        // "a" on [{"a":1},{"a":null}] gives [1].
        if (!result) return result;
        if (!result->is_null()) results.push_back(std::move(*result));
      }
      return results;
    }
    if (const auto* index = std::get_if<long long>(&*step)) {
      if (IndexOutside(*index, value)) return Unexpected(PathNotFoundErr());
      return GetAt(value[static_cast<size_t>(*index)], step + 1, end);
    }
    // ParsePath makes only names, indexes and select-alls, so a select-all is what remains here.
    return GetAt(std::get<SelectAll>(*step).Evaluate(value), step + 1, end);
  }
  // Steps are left, but a plain value or null has nothing to descend into.
  return Unexpected(PathTypeNotMatchedErr());
}

Result<void> SetAt(json& value, StepIt step, StepIt end, const json& newValue) {
  // Without steps there is no place to assign to. Get returns the whole document for the same
  // path.
  if (step == end) return Unexpected(InvalidPathErr());
  const auto* key = std::get_if<std::string>(&*step);
  const auto* index = std::get_if<long long>(&*step);
  if (step + 1 == end) {
    if (value.is_object() && key) {
      // Adds the member when it is missing; members on the way to the last step must already
      // exist.
      value[*key] = newValue;
      return {};
    }
    if (value.is_array() && index) {
      if (IndexOutside(*index, value)) return Unexpected(PathNotFoundErr());
      value[static_cast<size_t>(*index)] = newValue;
      return {};
    }
    // The last step must name one member of an object or one element of a list. A name on a list
    // or a select-all ends here, so setting "items.name" fails when items is a list.
    return Unexpected(PathTypeNotMatchedErr());
  }
  if (value.is_object() && key) {
    auto member = value.find(*key);
    if (member == value.end()) return Unexpected(PathNotFoundErr());
    return SetAt(*member, step + 1, end, newValue);
  }
  if (value.is_array()) {
    if (key) {
      for (json& element : value) {
        // The first failure ends the loop, and elements before it keep the new value.
        if (auto result = SetAt(element, step, end, newValue); !result) return result;
      }
      return {};
    }
    if (index) {
      if (IndexOutside(*index, value)) return Unexpected(PathNotFoundErr());
      return SetAt(value[static_cast<size_t>(*index)], step + 1, end, newValue);
    }
    // Select-all stands for the list itself, so its elements are changed in place.
    for (json& element : value) {
      if (auto result = SetAt(element, step + 1, end, newValue); !result) return result;
    }
    return {};
  }
  return Unexpected(PathTypeNotMatchedErr());
}

}  // namespace

// An empty path gives no steps and means the document itself. "items[0].name" becomes the name
// "items", the index 0 and the name "name".
Result<std::vector<Step>> ParsePath(std::string_view path) {
  std::vector<Step> steps;
  if (path.empty()) return steps;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string_view token = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Numbers are tried first because SplitToken refuses a leading digit. A bare "*" adds no step,
    // so "items.*.name" means the same as "items.name", while "[*]" adds a select-all.
    if (auto index = ParseDecimal(token)) {
      steps.emplace_back(*index);
    } else if (token != "*") {
      auto parts = SplitToken(token);
      if (!parts) return Unexpected(InvalidPathErr());
      // A token such as "[0]" has no name and adds the index alone.
      if (!parts->name.empty()) steps.emplace_back(std::string(parts->name));
      if (parts->bracketed) {
        if (auto bracketIndex = ParseDecimal(*parts->bracketed)) {
          steps.emplace_back(*bracketIndex);
        } else if (*parts->bracketed == "*") {
          steps.emplace_back(SelectAll{});
        } else {
          return Unexpected(InvalidPathErr());
        }
      }
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return steps;
}

Result<json> Get(const json& document, std::string_view path) {
  auto steps = ParsePath(path);
  if (!steps) return std::unexpected(steps.error());
  return GetAt(document, steps->cbegin(), steps->cend());
}

Result<void> Set(json& document, std::string_view path, json value) {
  auto steps = ParsePath(path);
  if (!steps) return std::unexpected(steps.error());
  // The value goes down by const reference and is copied wherever it is stored, since one path can
  // reach several list elements.
  return SetAt(document, steps->cbegin(), steps->cend(), value);
}

}  // namespace zt::jsonpath
