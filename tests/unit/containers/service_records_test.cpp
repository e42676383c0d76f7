// Reading the service's listings: lenient about the records, strict about the body being JSON.
#include "containers-plugin/service/service_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/common/ending.h"
#include "unit/request/fixtures.h"

namespace zt {
namespace {

using nlohmann::ordered_json;
using test::CapturedUI;

// The callback gets each record by mutable reference, so it can be moved out instead of copied. An
// unreadable body leaves by exception, so no list comes back for it.
std::vector<ordered_json> ListRecords(std::string_view body, UI& ui) {
  std::vector<ordered_json> records;
  VisitRecords(
      body, [&](ordered_json& record) { records.push_back(std::move(record)); }, ui);
  return records;
}

TEST(ServiceRecordsTest, AnswersThatAreNotJsonEndTheCommandAsUnreadable) {
  // 200,000 nested brackets are far more than any listing needs and must end as an ordinary
  // failure, while 512 levels must still be read.
  const std::string tooDeep = std::string(200'000, '[') + std::string(200'000, ']');
  const std::string justDeepEnough = std::string(512, '[') + std::string(512, ']');
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"a proxy's maintenance page", "<html><body>Down for maintenance</body></html>"},
      {"a cut-off answer", R"([{"Id":"g1","Name":"web"},{"Id":"g2","Na)"},
      {"an empty body", ""},
      {"nested deeper than any answer", tooDeep},
  };
  for (const auto& c : cases) {
    CapturedUI captured;
    // Set only in the handler, so a call that returns normally fails the check below.
    bool ended = false;
    try {
      (void)ListRecords(c.body, captured.ui);
    } catch (const QuietEnd&) {
      ended = true;
    }
    EXPECT_TRUE(ended) << c.what;
    EXPECT_EQ(captured.Text(), "FAILED\nThe answer of the service could not be read. Try again later.\n\n") << c.what;
  }
  CapturedUI captured;
  // The outermost array holds one element, itself 511 levels deep, hence one record.
  EXPECT_EQ(ListRecords(justDeepEnough, captured.ui).size(), 1u);
}

TEST(ServiceRecordsTest, JsonOfAnotherShapeIsReadLeniently) {
  CapturedUI captured;
  // Valid JSON that is no list gives no records and no message. All calls of this test share one
  // captured UI, whose text is checked once at the end.
  for (const char* body : {"{}", "null", "\"text\"", "7", "[]"}) {
    EXPECT_TRUE(ListRecords(body, captured.ui).empty()) << body;
  }
  const std::vector<ordered_json> records =
      ListRecords(R"([{"name":"web","PORT":"8080","Routes":["a",3]},"stray",{"Name":7}])", captured.ui);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(TextMember(records[0], "Name"), "web");  // any letter case
  // The key matches in spite of its case, but the text "8080" is not converted to a number.
  EXPECT_EQ(IntegerMember(records[0], "Port"), 0);   // wrong kind: empty
  // The 3 becomes an empty text instead of being dropped, so the later elements would keep their
  // positions.
  EXPECT_EQ(TextListMember(records[0], "Routes"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(TextMember(records[1], "Name"), "");  // not an object
  EXPECT_EQ(TextMember(records[2], "Name"), "");
  // Elements are visited whole, however they nest, and only the list's own elements are.
  const std::vector<ordered_json> nested = ListRecords(R"([[1,[2]],{"a":{"b":[{}]}},"s",null,{"x":[3]}])", captured.ui);
  ASSERT_EQ(nested.size(), 5u);
  EXPECT_EQ(nested[0].dump(), "[1,[2]]");
  EXPECT_EQ(nested[1].dump(), R"({"a":{"b":[{}]}})");
  EXPECT_EQ(nested[2].dump(), R"("s")");
  EXPECT_EQ(nested[3].dump(), "null");
  EXPECT_EQ(nested[4].dump(), R"({"x":[3]})");
  // A list inside an object is not searched for records.
  EXPECT_TRUE(ListRecords(R"({"list":[{"Name":"not visited"}]})", captured.ui).empty());
  EXPECT_EQ(captured.Text(), "");
}

TEST(ServiceRecordsTest, TextsComeBackPrintable) {
  CapturedUI captured;
  const std::vector<ordered_json> records =
      ListRecords(R"([{"Name":"web\u001b]0;owned\u0007\u001b[2J","Routes":["r\u009b1"]}])", captured.ui);
  ASSERT_EQ(records.size(), 1u);
  // Escape, bell and escape each become one "?"; the printable rest of the sequences stays.
  EXPECT_EQ(TextMember(records[0], "Name"), "web?]0;owned??[2J");
  // U+009B takes two bytes in UTF-8 yet gives a single "?", so replacement goes by character.
  EXPECT_EQ(TextListMember(records[0], "Routes"), (std::vector<std::string>{"r?1"}));
}

}  // namespace
}  // namespace zt
