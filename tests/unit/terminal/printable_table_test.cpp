/*
 * Checks the measuring of text in terminal columns and the table layout that depends on it. Rows
 * given to Add are kept until Print writes them to out_; a later Print writes only rows added
 * since, and the header appears just once. Colours are switched off around each fixture test,
 * because the setting belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_table.h"
#include "platform/environment.h"

namespace zt {
namespace {

class PrintableTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Colors(false); }
  void TearDown() override { Colors(false); }
  static void Colors(bool on) {
    platform::SetEnv("SKYLOFT_COLOR", on ? "true" : "false");
    InitColorSupport();
  }
  platform::StringWriter out_;
};

TEST(CalculateStringWidthTest, ThreeByteCodePointsCountTwo) {
  struct Case {
    const char* text;
    std::size_t width;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 3},
      {"café", 4},                  // two-byte accented letter
      {"日本", 4},                  // three-byte CJK letters
      {"\xf0\x9f\x98\x80", 1},      // four-byte emoji
      {"a\x1b[1;36m日\x1b[0m", 3},  // colour sequences count nothing
      {"\xff\xfe", 2},              // stray bytes count one each
      {"\xe6\x97", 2},              // a three-byte sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(CalculateStringWidth(c.text), c.width) << c.text;
}

TEST_F(PrintableTableTest, ColumnsArePaddedToTheWidestCellButNotTheLast) {
  PrintableTable table(out_, {"ab", "cdef"});
  table.Add({"xy", "1"});
  table.Add({"z", "22"});
  table.Print();
  // The first column is 2 wide and three blanks follow each cell, so "z" gets 1 + 3 blanks. Cells
  // of the last column get only the three blanks: "1" is not filled up to the width of "cdef".
  EXPECT_EQ(out_.Text(),
            "ab   cdef   \n"
            "xy   1   \n"
            "z    22   \n");
}

TEST_F(PrintableTableTest, WideCellWidensTheHeaderAndShortRowsPrintTheirCells) {
  PrintableTable table(out_, {"Id", "Name", "Status"});
  table.Add({"日本語", "café", "up"});
  table.Add({"x"});
  table.Print();
  // "日本語" takes 6 columns, so "Id" is followed by 4 + 3 blanks and "x" by 5 + 3.
  EXPECT_EQ(out_.Text(),
            "Id       Name   Status   \n"
            "日本語   café   up   \n"
            "x        \n");
}

TEST_F(PrintableTableTest, ColouredCellsLineUpWithPlainOnes) {
  Colors(true);
  PrintableTable table(out_, {"A", "B"});
  table.Add({"long", "\x1b[1;31mred\x1b[0m"});
  table.Add({"s", "plain"});
  table.Print();
  // Padding counts visible columns only: "A" gets 3 + 3 blanks whatever its escape sequences add
  // in bytes. Cells of the first column are coloured by the table, the others are written as
  // given.
  EXPECT_EQ(out_.Text(),
            "\x1b[1;38mA\x1b[0m      \x1b[1;38mB\x1b[0m   \n"
            "\x1b[1;36mlong\x1b[0m   \x1b[1;31mred\x1b[0m   \n"
            "\x1b[1;36ms\x1b[0m      plain   \n");
}

TEST_F(PrintableTableTest, HeaderIsWrittenOnceAndWidthsOnlyGrow) {
  PrintableTable table(out_, {"H", "Last"});
  table.Print();
  EXPECT_EQ(out_.Text(), "H   Last   \n");
  table.Print();
  EXPECT_EQ(out_.Text(), "H   Last   \n");

  table.Add({"wider", "1"});
  table.Print();
  table.Add({"n", "2"});
  table.Print();
  // The header was already written when "wider" raised the column to 5, so it keeps its narrow
  // form. The width outlives the printed row: "n" still gets 4 + 3 blanks.
  EXPECT_EQ(out_.Text(),
            "H   Last   \n"
            "wider   1   \n"
            "n       2   \n");
}

TEST_F(PrintableTableTest, CellsBeyondTheHeadersAreWrittenUnpadded) {
  PrintableTable table(out_, {"A"});
  table.Add({"1", "extra", "more"});
  table.Print();
  EXPECT_EQ(out_.Text(), "A   \n1   extra   more   \n");
}

}  // namespace
}  // namespace zt
