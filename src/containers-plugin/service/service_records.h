// Reading the answers of the containers service: the lists behind the listings and the records of
// status queries. Answers are read leniently, as listings have always read them: members match
// field names without regard to letter case, a member of the wrong kind leaves its field empty,
// an element that is not an object gives an empty record, and JSON that is not a list gives no
// records at all. A body that is not JSON at all (a proxy's HTML page, a cut-off answer) or that
// nests deeper than any answer does is no listing, though: it ends the command as unreadable,
// rather than telling the user they have nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/terminal/table.h"
#include "sdk/terminal/ui.h"

namespace zt {

// Shown when an accepted answer is not JSON that can be read.
std::string UnreadableAnswerMessage();

// The answer as JSON; a body that is not JSON, or nests too deep, ends the command through ui
// with UnreadableAnswerMessage.
nlohmann::ordered_json ReadAnswer(std::string_view body, UI& ui);

// Hands each element of the answer's JSON list to visit, in the order received, as soon as it
// has been parsed, and drops it afterwards: a listing of megabytes never stands in memory as one
// parsed tree. Nothing when the answer is JSON but no list. A body that is not JSON ends the
// command like ReadAnswer, possibly after some elements were visited: show nothing before this
// returns.
void VisitRecords(std::string_view body, const std::function<void(nlohmann::ordered_json& record)>& visit, UI& ui);

// A listing's answer is read twice rather than kept as records or rows, so that showing it takes
// memory for the answer's bytes and one record, whatever the number of records: a first pass
// checks that the whole answer can be read (ending the command like VisitRecords before anything
// is shown), the second hands each record to show.
void ShowRecords(std::string_view body, const std::function<void(const nlohmann::ordered_json& record)>& show, UI& ui);

// The same for a table: the first pass measures each record's row, the second prints it; then
// the table is printed (its header alone when there were no records).
void PrintRecordRows(std::string_view body, Table& table,
                     const std::function<std::vector<std::string>(const nlohmann::ordered_json& record)>& rowOf,
                     UI& ui);

// A member of a record; empty, zero or an empty record when absent or of another kind. Texts are
// for showing: their control characters come back as "?" (PrintableText).
std::string TextMember(const nlohmann::ordered_json& record, std::string_view key);
std::int64_t IntegerMember(const nlohmann::ordered_json& record, std::string_view key);
double NumberMember(const nlohmann::ordered_json& record, std::string_view key);  // integers too
const nlohmann::ordered_json& RecordMember(const nlohmann::ordered_json& record, std::string_view key);
// A list of texts; an element that is not a text gives an empty text.
std::vector<std::string> TextListMember(const nlohmann::ordered_json& record, std::string_view key);

}  // namespace zt
