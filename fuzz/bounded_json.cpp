// JSON from outside: the bounded parser must accept exactly what the JSON library accepts within
// the nesting bound, and whatever it accepts must survive the recursive operations (copy,
// comparison, printing) that the bound exists for.
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "sdk/common/bounded_json.h"

using zt::fuzz::Expect;

namespace {

// Levels of arrays and objects: 0 for a scalar.
int Depth(const nlohmann::json& value) {
  int deepest = 0;
  if (value.is_structured()) {
    for (const nlohmann::json& element : value) deepest = std::max(deepest, Depth(element));
    return deepest + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zt::fuzz::AsText(data, size);
  const bool tooDeep = zt::NestsDeeperThan(text, zt::kMaxJsonDepth);
  // The JSON library stops reading at a NUL byte, which JSON text never holds.
  const bool valid = text.find('\0') == std::string_view::npos && nlohmann::json::accept(text);

  const std::optional<nlohmann::json> plain = zt::ParseBoundedJson(text);
  const std::optional<nlohmann::ordered_json> ordered = zt::ParseBoundedOrderedJson(text);
  Expect(plain.has_value() == (valid && !tooDeep), "ParseBoundedJson disagrees with the JSON grammar and the bound");
  Expect(ordered.has_value() == plain.has_value(), "the two bounded parsers disagree");
  if (plain) {
    const nlohmann::json copy = *plain;
    Expect(copy == *plain, "a copy differs from the parsed document");
    const std::string printed = plain->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const int depth = Depth(*plain);
    Expect(!zt::NestsDeeperThan(text, depth) && (depth == 0 || zt::NestsDeeperThan(text, depth - 1)),
           "the bracket count differs from the document's depth");
    Expect(zt::ParseBoundedJson(printed).has_value(), "the printed document does not parse again");
  }
  // A bound one level lower is never passed when the text is within one level higher.
  for (const int limit : {0, 1, 2, 64}) {
    if (zt::NestsDeeperThan(text, limit + 1))
      Expect(zt::NestsDeeperThan(text, limit), "the depth count is not monotonic");
  }
  return 0;
}
