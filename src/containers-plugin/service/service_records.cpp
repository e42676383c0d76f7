#include "containers-plugin/service/service_records.h"

#include <optional>
#include <utility>

#include "containers-plugin/i18n/i18n.h"
#include "sdk/common/bounded_json.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

using nlohmann::ordered_json;

std::string UnreadableAnswerMessage() { return T("The answer of the service could not be read. Try again later."); }

ordered_json ReadAnswer(std::string_view body, UI& ui) {
  std::optional<ordered_json> answer = ParseBoundedOrderedJson(body);
  if (!answer) ui.Failed(UnreadableAnswerMessage());
  return std::move(*answer);
}

void VisitRecords(std::string_view body, const std::function<void(ordered_json& record)>& visit, UI& ui) {
  if (JsonBoundsProblem(body)) ui.Failed(UnreadableAnswerMessage());
  bool isList = false;
  // Each element of a top-level list is visited when its last byte has been parsed, and then
  // left out of the list being built (the callback returns false for it).
  const ordered_json::parser_callback_t eachElement = [&](int depth, ordered_json::parse_event_t event,
                                                          ordered_json& parsed) {
    using Event = ordered_json::parse_event_t;
    if (depth == 0 && event == Event::array_start) isList = true;
    const bool elementDone = event == Event::object_end || event == Event::array_end || event == Event::value;
    if (!isList || depth != 1 || !elementDone) return true;
    visit(parsed);
    return false;
  };
  const ordered_json answer = ordered_json::parse(body, eachElement, false);
  if (answer.is_discarded()) ui.Failed(UnreadableAnswerMessage());
}

void ShowRecords(std::string_view body, const std::function<void(const ordered_json& record)>& show, UI& ui) {
  VisitRecords(
      body, [](const ordered_json&) {}, ui);
  VisitRecords(body, show, ui);
}

void PrintRecordRows(std::string_view body, Table& table,
                     const std::function<std::vector<std::string>(const ordered_json& record)>& rowOf, UI& ui) {
  VisitRecords(
      body, [&](const ordered_json& record) { table.Measure(rowOf(record)); }, ui);
  VisitRecords(
      body, [&](const ordered_json& record) { table.PrintMeasured(rowOf(record)); }, ui);
  table.Print();
}

std::string TextMember(const ordered_json& record, std::string_view key) {
  std::string text;
  if (!ReadField(record, key, text)) return {};
  return PrintableText(text);
}

std::int64_t IntegerMember(const ordered_json& record, std::string_view key) {
  std::int64_t number = 0;
  if (!ReadField(record, key, number)) return 0;
  return number;
}

double NumberMember(const ordered_json& record, std::string_view key) {
  const ordered_json* member = FindMember(record, key);
  return member && member->is_number() ? member->get<double>() : 0.0;
}

const ordered_json& RecordMember(const ordered_json& record, std::string_view key) {
  static const ordered_json kEmptyRecord = ordered_json::object();
  const ordered_json* member = FindMember(record, key);
  return member && member->is_object() ? *member : kEmptyRecord;
}

std::vector<std::string> TextListMember(const ordered_json& record, std::string_view key) {
  const ordered_json* member = FindMember(record, key);
  std::vector<std::string> texts;
  if (!member || !member->is_array()) return texts;
  for (const ordered_json& element : *member) {
    texts.push_back(element.is_string() ? PrintableText(element.get_ref<const std::string&>()) : "");
  }
  return texts;
}

}  // namespace zt
