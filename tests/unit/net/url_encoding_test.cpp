/*
 * Takes texts through query and path escaping and decodes the query form back, then parses a whole
 * query string and encodes the result again.
 */
#include "net/url_encoding.h"

#include <gtest/gtest.h>

namespace zt::net {
namespace {

TEST(UrlEncodingTest, EscapesQueryValuesAndPathSegments) {
  struct Case {
    std::string text, query, path;
  };
  const std::vector<Case> cases = {
      {"plain-Name_1.~", "plain-Name_1.~", "plain-Name_1.~"},
      {"a b", "a+b", "a%20b"},
      {"../x/y?z#w;v,u", "..%2Fx%2Fy%3Fz%23w%3Bv%2Cu", "..%2Fx%2Fy%3Fz%23w%3Bv%2Cu"},
      {"a&b=c+d@e:f$", "a%26b%3Dc%2Bd%40e%3Af%24", "a&b=c+d@e:f$"},
      {"\xc3\xa9%", "%C3%A9%25", "%C3%A9%25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QueryEscape(c.text), c.query) << c.text;
    EXPECT_EQ(PathEscape(c.text), c.path) << c.text;
    EXPECT_EQ(QueryUnescape(c.query), c.text);
  }
  // An escape cut short or with non-hex digits fails the whole decode.
  EXPECT_EQ(QueryUnescape("%4"), std::nullopt);
  EXPECT_EQ(QueryUnescape("%zz"), std::nullopt);
}

TEST(UrlEncodingTest, ParsesAndEncodesQueriesWithSortedNames) {
  QueryValues values = ParseQuery("b=2&a=1&b=1&bad=%zz&semi=1;2&&flag&sp=a+b%21");
  // The pairs with %zz and a bare semicolon are dropped, as is the empty piece in &&; b keeps its
  // values in arrival order.
  EXPECT_EQ(values, (QueryValues{{"a", {"1"}}, {"b", {"2", "1"}}, {"flag", {""}}, {"sp", {"a b!"}}}));
  EXPECT_EQ(EncodeQuery(values), "a=1&b=2&b=1&flag=&sp=a+b%21");
}

}  // namespace
}  // namespace zt::net
