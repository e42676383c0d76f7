#include "sdk/common/jsonpath.h"

#include <charconv>
#include <optional>
#include <regex>

namespace zt::jsonpath {

using nlohmann::json;

const Error& InvalidPathErr() {
  static const Error error{"invalid path", std::string(kInvalidPathKind)};
  return error;
}
const Error& PathTypeNotMatchedErr() {
  static const Error error{"path type not matched", std::string(kPathTypeNotMatchedKind)};
  return error;
}
const Error& PathNotFoundErr() {
  static const Error error{"path not found", std::string(kPathNotFoundKind)};
  return error;
}

namespace {

std::unexpected<Error> Failure(const Error& error) { return std::unexpected<Error>(error); }

// A decimal integer with an optional sign that fits a 64-bit integer.
std::optional<long long> ParseIndex(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IndexOutside(long long index, const json& list) {
  return index < 0 || static_cast<unsigned long long>(index) >= list.size();
}

bool IsDocumentKind(const json& value) {
  return value.is_null() || value.is_string() || value.is_number() || value.is_boolean() || value.is_array() ||
         value.is_object();
}

using Steps = std::vector<Step>;
using StepIt = Steps::const_iterator;

Result<json> GetAt(const json& value, StepIt step, StepIt end) {
  if (step == end) {
    if (IsDocumentKind(value)) return value;
    return Failure(PathTypeNotMatchedErr());
  }
  if (value.is_object()) {
    const auto* key = std::get_if<std::string>(&*step);
    if (!key) return Failure(PathTypeNotMatchedErr());
    auto member = value.find(*key);
    if (member == value.end()) return Failure(PathNotFoundErr());
    return GetAt(*member, step + 1, end);
  }
  if (value.is_array()) {
    if (std::holds_alternative<std::string>(*step)) {
      json results = json::array();
      for (const json& element : value) {
        auto result = GetAt(element, step, end);
        if (!result) return result;
        if (!result->is_null()) results.push_back(std::move(*result));
      }
      return results;
    }
    if (const auto* index = std::get_if<long long>(&*step)) {
      if (IndexOutside(*index, value)) return Failure(PathNotFoundErr());
      return GetAt(value[static_cast<size_t>(*index)], step + 1, end);
    }
    return GetAt(std::get<SelectAll>(*step).Evaluate(value), step + 1, end);
  }
  return Failure(PathTypeNotMatchedErr());
}

Result<void> SetAt(json& value, StepIt step, StepIt end, const json& newValue) {
  if (step == end) return Failure(InvalidPathErr());
  const auto* key = std::get_if<std::string>(&*step);
  const auto* index = std::get_if<long long>(&*step);
  if (step + 1 == end) {
    if (value.is_object() && key) {
      value[*key] = newValue;
      return {};
    }
    if (value.is_array() && index) {
      if (IndexOutside(*index, value)) return Failure(PathNotFoundErr());
      value[static_cast<size_t>(*index)] = newValue;
      return {};
    }
    return Failure(PathTypeNotMatchedErr());
  }
  if (value.is_object() && key) {
    auto member = value.find(*key);
    if (member == value.end()) return Failure(PathNotFoundErr());
    return SetAt(*member, step + 1, end, newValue);
  }
  if (value.is_array()) {
    if (key) {
      for (json& element : value) {
        if (auto result = SetAt(element, step, end, newValue); !result) return result;
      }
      return {};
    }
    if (index) {
      if (IndexOutside(*index, value)) return Failure(PathNotFoundErr());
      return SetAt(value[static_cast<size_t>(*index)], step + 1, end, newValue);
    }
    // Select-all stands for the list itself, so its elements are changed in place.
    for (json& element : value) {
      if (auto result = SetAt(element, step + 1, end, newValue); !result) return result;
    }
    return {};
  }
  return Failure(PathTypeNotMatchedErr());
}

}  // namespace

Result<std::vector<Step>> parsePath(std::string_view path) {
  // An optional name (not starting with a digit, blank or '['), then an optional bracketed part.
  static const std::regex tokenPattern(R"(^([^0-9\s\[][^\s\[]*)?(\[.+\])?$)");
  std::vector<Step> steps;
  if (path.empty()) return steps;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string token(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (auto index = ParseIndex(token)) {
      steps.emplace_back(*index);
    } else if (token != "*") {
      std::smatch match;
      if (!std::regex_match(token, match, tokenPattern)) return Failure(InvalidPathErr());
      if (match[1].length() > 0) steps.emplace_back(match[1].str());
      if (match[2].matched) {
        std::string inner = match[2].str();
        inner = inner.substr(1, inner.size() - 2);
        if (auto bracketIndex = ParseIndex(inner)) {
          steps.emplace_back(*bracketIndex);
        } else if (inner == "*") {
          steps.emplace_back(SelectAll{});
        } else {
          return Failure(InvalidPathErr());
        }
      }
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return steps;
}

Result<json> Get(const json& document, std::string_view path) {
  auto steps = parsePath(path);
  if (!steps) return std::unexpected(steps.error());
  return GetAt(document, steps->cbegin(), steps->cend());
}

Result<void> Set(json& document, std::string_view path, json value) {
  auto steps = parsePath(path);
  if (!steps) return std::unexpected(steps.error());
  return SetAt(document, steps->cbegin(), steps->cend(), value);
}

}  // namespace zt::jsonpath
