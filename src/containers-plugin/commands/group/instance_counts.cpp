/*
 * Turns typed instance counts into the JSON sent to the service. NormaliseCount rewrites a text in
 * place through TrimQuote; InstanceJson copies texts unchecked, so normalising has to come first.
 */
#include "containers-plugin/commands/group/instance_counts.h"

#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "base/integer.h"
#include "base/trim.h"
#include "containers-plugin/i18n/i18n.h"
#include "sdk/terminal/ui.h"

namespace zt {

nlohmann::json InstanceJson(const Instance& counts) {
  nlohmann::json object = nlohmann::json::object();
  if (!counts.desired.empty()) object["Desired"] = counts.desired;
  if (!counts.max.empty()) object["Max"] = counts.max;
  if (!counts.min.empty()) object["Min"] = counts.min;
  return object;
}

Result<std::string> TrimQuote(std::string_view text) {
  if (text.empty()) return "";
  const std::string_view bare = Trim(Trim(text, "'"), "\"");
  const std::optional<std::int64_t> number = ParseDecimal(bare);
  if (!number) return Fail(fmt::format("\"{}\" is not an integer", bare));
  return std::to_string(*number);
}

void NormaliseCount(std::string& count, UI& ui) {
  Result<std::string> normalised = TrimQuote(count);
  if (!normalised) ui.Failed(T("max, min, desired value has to be a number"));
  // Failed has to end the command, because a failed result has no value to move out.
  count = std::move(*normalised);
}

}  // namespace zt
