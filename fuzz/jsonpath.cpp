// Dotted paths into a settings document (plug-in settings are read and written by path): any
// path, against any document, is read and stored without a crash, and a value stored at a plain
// member path reads back as stored.
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "sdk/common/bounded_json.h"
#include "sdk/common/jsonpath.h"

using zt::fuzz::Expect;
namespace jsonpath = zt::jsonpath;

namespace {

// A path of member names only, every member but the last present as an object: Set must store
// there and Get must find it.
bool IsPlainMemberPath(const std::vector<jsonpath::Step>& steps, const nlohmann::json& document) {
  const nlohmann::json* at = &document;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto* key = std::get_if<std::string>(&steps[i]);
    if (key == nullptr || !at->is_object()) return false;
    if (i + 1 == steps.size()) return true;
    const auto member = at->find(*key);
    if (member == at->end()) return false;
    at = &*member;
  }
  return false;
}

}  // namespace

// Input: path NUL document NUL value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zt::fuzz::Parts(zt::fuzz::AsText(data, size), 3);
  const std::string_view path = parts[0];
  const auto steps = jsonpath::ParsePath(path);
  if (parts.size() < 2) return 0;

  std::optional<nlohmann::json> document = zt::ParseBoundedJson(parts[1]);
  if (!document) return 0;
  const auto found = jsonpath::Get(*document, path);
  Expect(found.has_value() || !found.error().Text().empty(), "a failed read carries no error text");
  if (path.empty()) Expect(found && *found == *document, "the empty path does not read the whole document");
  if (parts.size() < 3) return 0;

  std::optional<nlohmann::json> value = zt::ParseBoundedJson(parts[2]);
  if (!value) return 0;
  const bool plain = steps && IsPlainMemberPath(*steps, *document);
  const auto stored = jsonpath::Set(*document, path, *value);
  if (plain) {
    Expect(stored.has_value(), "storing at a present object's member failed");
    const auto read = jsonpath::Get(*document, path);
    Expect(read && *read == *value, "a stored member does not read back");
  }
  return 0;
}
