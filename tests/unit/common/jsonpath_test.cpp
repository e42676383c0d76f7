#include "sdk/common/jsonpath.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt::jsonpath {
namespace {

using nlohmann::json;

const json kDocument = json::parse(R"({
  "a": {"b": "text"},
  "repos": [{"name": "one", "url": "u1"}, {"name": "two", "url": "u2"}],
  "mixed": [{"name": "one"}, {"other": 1}],
  "nested": [[1, 2], [3, 4]],
  "flag": true, "nothing": null, "n": 1.5
})");

struct GetCase {
  std::string path;
  std::variant<json, std::string> expected;  // the value, or the failure's text
};

TEST(JsonPathGet, Table) {
  const GetCase cases[] = {
      {"", kDocument},
      {"a.b", json("text")},
      {"repos[0].name", json("one")},
      {"repos.1.url", json("u2")},
      {"repos.name", json{"one", "two"}},
      {"repos[*].name", json{"one", "two"}},
      {"a.*.b", json("text")},
      {"a..b", json("text")},
      {".a.b.", json("text")},
      {"nested[1][0]", std::string("invalid path")},
      {"nested[1].0", json(3)},
      {"repos[+1].name", json("two")},
      {"nothing", json(nullptr)},
      {"flag", json(true)},
      {"mixed.name", std::string("path not found")},
      {"repos[5]", std::string("path not found")},
      {"repos[-1]", std::string("path not found")},
      {"missing", std::string("path not found")},
      {"a.b.c", std::string("path type not matched")},
      {"a[0]", std::string("path type not matched")},
      {"1a", std::string("invalid path")},
      {"repos[x]", std::string("invalid path")},
      {"a b", std::string("invalid path")},
      {"repos[]", std::string("invalid path")},
  };
  for (const GetCase& c : cases) {
    auto got = Get(kDocument, c.path);
    if (const json* value = std::get_if<json>(&c.expected)) {
      ASSERT_TRUE(got) << c.path << ": " << got.error().message;
      EXPECT_EQ(*got, *value) << c.path;
    } else {
      ASSERT_FALSE(got) << c.path << " gave " << got->dump();
      EXPECT_EQ(got.error().message, std::get<std::string>(c.expected)) << c.path;
    }
  }
}

// The token grammar at its edges: where a name may start, what a bracketed part may hold.
TEST(JsonPathParse, TokensSplitIntoNameAndBracketedPart) {
  using Steps = std::vector<Step>;
  struct Case {
    std::string path;
    std::optional<Steps> expected;  // nullopt: "invalid path"
  } cases[] = {
      {"-x", Steps{std::string("-x")}},
      {"+", Steps{std::string("+")}},
      {"a]b", Steps{std::string("a]b")}},
      {"\xc3\xa9t\xc3\xa9", Steps{std::string("\xc3\xa9t\xc3\xa9")}},
      {"[2]", Steps{2LL}},
      {"a[*]", Steps{std::string("a"), SelectAll{}}},
      {"a[ 1]", std::nullopt},  // the index is a bare integer
      {"a[]]", std::nullopt},   // the bracketed text "]" is neither an index nor "*"
      {"a[1]x", std::nullopt},  // nothing may follow the closing bracket
      {"a[1", std::nullopt},
      {"[", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\vb", std::nullopt},
      {"a[\n]", std::nullopt},  // a line end is not "any character" inside the brackets
      {"a[x\ry]", std::nullopt},
      {"9z", std::nullopt},
  };
  for (const Case& c : cases) {
    auto steps = ParsePath(c.path);
    if (c.expected) {
      ASSERT_TRUE(steps) << c.path;
      EXPECT_EQ(*steps, *c.expected) << c.path;
    } else {
      ASSERT_FALSE(steps) << c.path;
      EXPECT_EQ(steps.error().message, "invalid path") << c.path;
    }
  }
}

// A long token once overflowed the stack of a backtracking regular expression, which recursed once
// per character (a few tens of thousands of characters with a small stack, a few hundred thousand
// with the usual 8 MiB).
TEST(JsonPathParse, LongTokensAreReadWithoutExhaustingTheStack) {
  const std::string name(300000, 'a');
  auto steps = ParsePath(name);
  ASSERT_TRUE(steps);
  EXPECT_EQ(*steps, std::vector<Step>{name});

  for (const std::string& path :
       {"k[" + name + "]", "k[" + std::string(300000, '1') + "]", name + " ", "k[" + std::string(300000, '[') + "]"}) {
    auto refused = ParsePath(path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "invalid path");
  }
}

// An absent value is a kind of its own: the plug-in's settings take it for a setting not made.
TEST(JsonPathGet, OnlyAnAbsentValueIsAKindOfFailureOfItsOwn) {
  EXPECT_EQ(Get(kDocument, "missing").error().kind, ErrorKind::kPathNotFound);
  for (const auto& [path, message] : {std::pair{"a.b.c", "path type not matched"}, {"1a", "invalid path"}}) {
    const auto refused = Get(kDocument, path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().message, message);
    EXPECT_EQ(refused.error().kind, ErrorKind::kNone) << path;
  }
}

TEST(JsonPathSet, StoresInPlaceWithoutCreatingIntermediates) {
  struct Case {
    std::string path;
    json value;
    std::string error;  // empty: success
    json after;         // the document afterwards
  } cases[] = {
      {"", 1, "invalid path", json::object()},
      {"a", "x", "", json{{"a", "x"}}},
      {"a.b", "x", "path not found", json::object()},
  };
  for (const Case& c : cases) {
    json document = json::object();
    auto outcome = Set(document, c.path, c.value);
    EXPECT_EQ(outcome ? "" : outcome.error().message, c.error) << c.path;
    EXPECT_EQ(document, c.after) << c.path;
  }

  json document = kDocument;
  ASSERT_TRUE(Set(document, "a.b", json{{"deep", 1}}));
  ASSERT_TRUE(Set(document, "a.b.deep", 2));
  EXPECT_EQ(document["a"]["b"]["deep"], 2);
  ASSERT_TRUE(Set(document, "repos[1].name", "second"));
  EXPECT_EQ(document["repos"][1]["name"], "second");
  EXPECT_EQ(Set(document, "repos[2].name", "x").error().message, "path not found");
  EXPECT_EQ(Set(document, "repos", 1) ? "" : "failed", "");
  EXPECT_EQ(Set(document, "flag.x", 1).error().message, "path type not matched");
}

TEST(JsonPathSet, FansOutOverListsAndKeepsEarlierChangesOnFailure) {
  json document = kDocument;
  // A key fans out over a list only on the way to the last step; the last step itself must fit.
  EXPECT_EQ(Set(document, "repos.url", "same").error().message, "path type not matched");
  json lists = json::parse(R"({"l": [{"o": {}}, {"o": {"k": 0}}]})");
  ASSERT_TRUE(Set(lists, "l.o.k", "same"));
  EXPECT_EQ(Get(lists, "l.o.k").value(), (json{"same", "same"}));
  ASSERT_TRUE(Set(document, "repos[*].name", "all"));
  EXPECT_EQ(Get(document, "repos.name").value(), (json{"all", "all"}));
  ASSERT_TRUE(Set(document, "nested[*].0", 9));
  EXPECT_EQ(document["nested"], json::parse("[[9, 2], [9, 4]]"));

  // The second element has no "o" to descend into; the first keeps its change.
  json partial = json::parse(R"({"l": [{"o": {}}, {"p": 1}]})");
  auto failed = Set(partial, "l.o.k", 1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "path not found");
  EXPECT_EQ(partial, json::parse(R"({"l": [{"o": {"k": 1}}, {"p": 1}]})"));
}

TEST(JsonPathSet, AValueJustStoredReadsBack) {
  json document = json::object();
  for (const json& value : {json(42), json(-7), json(42u), json(1.25), json("t"), json(false), json(nullptr),
                            json::array({1, "x"}), json{{"k", 1}}}) {
    ASSERT_TRUE(Set(document, "v", value));
    auto got = Get(document, "v");
    ASSERT_TRUE(got) << value.dump() << ": " << got.error().message;
    EXPECT_EQ(*got, value);
  }
}

}  // namespace
}  // namespace zt::jsonpath
