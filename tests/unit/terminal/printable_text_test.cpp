/*
 * Checks that PrintableText puts a question mark in place of characters that could steer a
 * terminal or stay invisible, and of bytes that are not valid UTF-8, while other text passes
 * unchanged. A single test runs a table of inputs and expected results.
 */
#include "sdk/terminal/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zt {
namespace {

struct Case {
  const char* what;
  // A std::string rather than a plain pointer, so that a case can contain a NUL byte.
  std::string text;
  std::string shown;
};

TEST(PrintableTextTest, ControlCharactersFromOutsideAreShownAsQuestionMarks) {
  // A replaced character gives one mark, not one per byte: the two bytes of U+009B become a single
  // "?". Of "\x1b[2J" only the escape byte is replaced, which leaves "?[2J". Literals are split
  // after an escape such as \x9b because a following "2" would be read as a further hex digit. The
  // NUL case passes its length, 6, since the text would otherwise end at the NUL.
  const Case cases[] = {
      {"window title (OSC ... BEL)", "web\x1b]0;owned\x07", "web?]0;owned?"},
      {"clear screen", "a\x1b[2Jb", "a?[2Jb"},
      {"line feed and tab stay", "one\ttwo\nthree", "one\ttwo\nthree"},
      {"CR of a CRLF line end stays", "a\r\nb", "a\r\nb"},
      {"a lone CR would overwrite the line", "ok\rFAILED", "ok?FAILED"},
      {"CR at the very end", "a\r", "a?"},
      {"NUL, backspace, DEL", std::string("a\0b\bc\x7f", 6), "a?b?c?"},
      {"C1 CSI in UTF-8 (U+009B)",
       "x\xc2\x9b"
       "2Jy",
       "x?2Jy"},
      {"first and last C1 (U+0080, U+009F)", "\xc2\x80\xc2\x9f", "??"},
      {"U+00A0 is no control",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      {"multi-byte text unchanged", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x90\xb3",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x90\xb3"},
      {"lone byte 0x9B (C1 to an 8-bit terminal)",
       "a\x9b"
       "2J",
       "a?2J"},
      {"Latin-1 byte", "caf\xe9", "caf?"},
      {"truncated sequence counts once", "a\xe6\x97", "a?"},
      {"empty", "", ""},
      // Invisible format characters: each range's first and last, and the byte order mark.
      {"zero-width space and RTL mark (U+200B, U+200F)",
       "a\xe2\x80\x8b"
       "b\xe2\x80\x8f"
       "c",
       "a?b?c"},
      {"embedding and override (U+202A, U+202E)",
       "\xe2\x80\xaa"
       "x\xe2\x80\xae"
       "gpj.exe",
       "?x?gpj.exe"},
      {"word joiner to invisible plus (U+2060, U+2064)", "\xe2\x81\xa0\xe2\x81\xa4", "??"},
      {"isolates (U+2066, U+2069)",
       "\xe2\x81\xa6"
       "web\xe2\x81\xa9",
       "?web?"},
      {"byte order mark (U+FEFF)",
       "\xef\xbb\xbf"
       "name",
       "?name"},
      {"neighbours of the ranges stay (U+200A, U+2010, U+2065, U+206A, U+FEFE)",
       "\xe2\x80\x8a\xe2\x80\x90\xe2\x81\xa5\xe2\x81\xaa\xef\xbb\xbe",
       "\xe2\x80\x8a\xe2\x80\x90\xe2\x81\xa5\xe2\x81\xaa\xef\xbb\xbe"},
  };
  // The description identifies a failing case, as the texts themselves may be unreadable when
  // printed.
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace zt
