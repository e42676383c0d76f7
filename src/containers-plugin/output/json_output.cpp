#include "containers-plugin/output/json_output.h"

#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "base/trim.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/service/service_records.h"
#include "sdk/common/ending.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_table.h"
#include "sdk/terminal/utf8.h"
#include "sdk/trace/logger.h"

namespace zt {

namespace {

using nlohmann::ordered_json;

// The code point of a well-formed UTF-8 sequence of `size` bytes.
std::uint32_t CodePointOf(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  switch (bytes.size()) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Characters a terminal acts on or shows as nothing, which the JSON writer leaves as they are:
// DEL, the C1 controls, and the bidirectional and zero-width format characters; and the line and
// paragraph separators, which consumers that split lines by Unicode's rules take for line ends.
bool IsEscapedInJson(std::uint32_t codePoint) {
  return codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F) ||
         (codePoint >= 0x200B && codePoint <= 0x200F) || codePoint == 0x2028 || codePoint == 0x2029 ||
         (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2060 && codePoint <= 0x2064) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0xFEFF;
}

// The member shown for a record by a listing's -q: found as the text listing finds it; null when
// the record has no such member or is no record.
const ordered_json& OnlyMember(const ordered_json& record, std::string_view key) {
  static const ordered_json kAbsent;
  if (!record.is_object()) return kAbsent;
  const ordered_json* member = FindMember(record, key);
  return member != nullptr ? *member : kAbsent;
}

}  // namespace

std::string FormatOptionHelp() { return T("Output format: json (one JSON value per line, for scripts) or text"); }

void DeclareFormatOptions(FlagSet& flags, FormatOptions& o) { flags.Var(o.format, "format", FormatOptionHelp()); }

bool AsksForJson(std::span<const std::string> args) {
  for (std::size_t at = 0; at < args.size() && args[at] != "--"; ++at) {
    const std::string_view option = WithoutPrefix(WithoutPrefix(args[at], "-"), "-");
    if (option.size() == args[at].size()) continue;  // no option
    if (option == "format=json") return true;
    if (option == "format" && at + 1 < args.size() && args[at + 1] == "json") return true;
  }
  return false;
}

bool JsonRequested(const std::string& format, FlagSet& flags) {
  if (format == "json") return true;
  if (format.empty() || format == "text") return false;
  flags.FailInvalidValue("format", format, T("the formats are json and text"));
}

std::string JsonLine(const ordered_json& value) {
  // Strings never hold broken UTF-8 once written: each broken sequence becomes U+FFFD. Outside
  // strings a JSON text is ASCII, so every character the loop below escapes is inside a string.
  const std::string text = value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  std::string line;
  line.reserve(text.size() + 1);
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text, pos);
    const std::string_view bytes = std::string_view(text).substr(pos, sequence.size);
    const std::uint32_t codePoint = CodePointOf(bytes);
    if (sequence.valid && IsEscapedInJson(codePoint)) {
      line += fmt::format("\\u{:04x}", codePoint);
    } else {
      line += bytes;
    }
    pos += sequence.size;
  }
  return line;
}

void ScriptUI::WritePlain(std::string_view text) {
  errors_ << Decolorize(text) << '\n';
  errors_.Flush();
}

void ScriptUI::Say(std::string_view message) { WritePlain(message); }

void ScriptUI::Warn(std::string_view message) { WritePlain(message); }

void ScriptUI::Ok() { WritePlain("OK"); }

void ScriptUI::Failed(std::string_view message) {
  errors_ << "FAILED\n" << Decolorize(message) << "\n\n";
  errors_.Flush();
  Logger().Print("FAILED");
  Logger().Print(message);
  throw QuietEnd();
}

void ScriptUI::Prompt(std::string_view message) { WritePlain(message); }

std::unique_ptr<Table> ScriptUI::MakeTable(const std::vector<std::string>& headers) {
  return std::make_unique<PrintableTable>(errors_, headers);
}

void ScriptUI::WriteJson(std::string_view lines) {
  platform::TextWriter& out = inner_.Writer();
  out << lines;
  out.Flush();
}

// How much of a listing's JSON lines is gathered before it is written.
constexpr std::size_t kJsonChunk = std::size_t{64} << 10;

void PrintRecordsAsJson(const RunContext& run, std::string_view path, std::string_view onlyKey) {
  ScriptUI ui(run.ui, platform::StandardError());
  const std::string body = ContainersApiCall(run, {"GET", std::string(path)}, ui);
  // Written as the second pass reads them, once the first found the whole answer readable.
  std::string lines;
  ShowRecords(
      body,
      [&](const ordered_json& record) {
        lines += JsonLine(onlyKey.empty() ? record : OnlyMember(record, onlyKey));
        lines += '\n';
        if (lines.size() < kJsonChunk) return;
        ui.WriteJson(lines);
        lines.clear();
      },
      ui);
  ui.WriteJson(lines);
}

void PrintAnswerAsJson(const RunContext& run, std::string_view path) {
  ScriptUI ui(run.ui, platform::StandardError());
  const std::string body = ContainersApiCall(run, {"GET", std::string(path)}, ui);
  ui.WriteJson(JsonLine(ReadAnswer(body, ui)) + "\n");
}

void PrintBodyAsJson(const RunContext& run, std::string_view body) {
  ScriptUI ui(run.ui, platform::StandardError());
  ui.WriteJson(JsonLine(ReadAnswer(body, ui)) + "\n");
}

}  // namespace zt
