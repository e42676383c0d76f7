#include "sdk/terminal/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zt {
namespace {

TEST(ProgressLineTest, RewritesOneLineInPlaceAndErasesItAtTheEnd) {
  platform::StringWriter out;
  {
    ProgressLine line(out, true);
    line.Show("Waiting: Building (1 s)");
    line.Show("Waiting: Up (2 s)");  // shorter: blanks cover the rest of the longer one
    line.Erase();
    line.Erase();  // nothing shown: nothing to erase
    line.Show("again");
  }  // the end erases what is shown
  EXPECT_EQ(out.Text(),
            "\rWaiting: Building (1 s)"
            "\rWaiting: Up (2 s)      "
            "\r                       \r"
            "\ragain"
            "\r     \r");
}

TEST(ProgressLineTest, OffATerminalNothingIsWritten) {
  platform::StringWriter out;
  {
    ProgressLine line(out, false);
    line.Show("Waiting: Building (1 s)");
    line.Erase();
  }
  EXPECT_EQ(out.Text(), "");
}

TEST(ProgressLineTest, ALongLineIsCutToTheWidthThatCanBeRewritten) {
  platform::StringWriter out;
  ProgressLine line(out, true);
  line.Show(std::string(200, 'x'));
  EXPECT_EQ(out.Text(), "\r" + std::string(ProgressLine::kMaxWidth, 'x'));
  // Cut between characters, counting wide ones as two columns.
  EXPECT_EQ(FitToColumns("ab\xe6\x97\xa5\xe6\x9c\xac", 5), "ab\xe6\x97\xa5");
  EXPECT_EQ(FitToColumns("ab\xe6\x97\xa5\xe6\x9c\xac", 6), "ab\xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_EQ(FitToColumns("caf\xc3\xa9", 4), "caf\xc3\xa9");
}

}  // namespace
}  // namespace zt
