// The rules of reading a JSON request body: the whole-text check, the first
// value, the record members and string unescaping.
#include "common/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using common::Member;
using common::RawJSON;
using common::TextView;

// One target of each kind that a member can be read into. The defaults tell an absent member from
// one that was read: n stays -1 when the body has none.
struct Link {
  std::string url;
  std::int64_t n = -1;
  bool flag = false;
  RawJSON data;
  TextView view;
};

// Binds the member names to the fields of l and reads the body into them. Members that the body
// lacks leave their field as it was, so a Link used twice can keep older values.
bool read(std::string_view body, Link& l) {
  const Member members[] = {
      {"url", &l.url}, {"n", &l.n}, {"flag", &l.flag}, {"data", &l.data}, {"view", &l.view}};
  return common::parseRecord(body, members);
}

// What one body should give. The fields after ok are compared only when the read succeeds.
struct Case {
  const char* body;
  bool ok;
  const char* url;
  std::int64_t n;
  const char* data;
};

TEST(ReadJSON, Records) {
  const Case cases[] = {
      {R"({"url":"https://a"})", true, "https://a", -1, ""},
      {R"(  {"URL":"https://a","N":5})", true, "https://a", 5, ""},
      {R"({"uRl":"x"} trailing text {)", true, "x", -1, ""},
      {R"({"url":"x"}{"url":"y"})", true, "x", -1, ""},
      {R"({"u\u0072l":"esc"})", true, "esc", -1, ""},
      {R"({"url":"a","url":"b"})", true, "b", -1, ""},
      {R"({"other":[1,{"x":2}],"url":"z"})", true, "z", -1, ""},
      {R"({"data":{"b": 1.50E+3 , "c":[ ]} })", true, "", -1, R"({"b": 1.50E+3 , "c":[ ]})"},
      {R"({"data": 1.50E+3 })", true, "", -1, "1.50E+3"},
      {R"({"data":"<\/script>"})", true, "", -1, R"("<\/script>")"},
      {R"({"data":null})", true, "", -1, "null"},
      {"", false, "", -1, ""},
      {"   \n", false, "", -1, ""},
      {"not json", false, "", -1, ""},
      {R"({"url":"x")", false, "", -1, ""},
      {R"({"url":"x",})", false, "", -1, ""},
      {R"({"url":5})", false, "", -1, ""},
      {R"({"url":null})", false, "", -1, ""},
      {R"({"n":1.5})", false, "", -1, ""},
      {R"({"n":"5"})", false, "", -1, ""},
      {R"({"n":null})", false, "", -1, ""},
      {R"({"flag":1})", false, "", -1, ""},
      {R"({"data":{"a":}})", false, "", -1, ""},
      {R"({"skipped":[1,}, "url":"x"})", false, "", -1, ""},
      {R"(["url","x"])", false, "", -1, ""},
      {R"("just text")", false, "", -1, ""},
      {"{\"url\":\"\xff\"}", false, "", -1, ""},
      // Valid JSON, however unusual, is taken; strings read into a target
      // get U+FFFD for a lone half of a pair.
      {R"({"url":"abc\ud83d"})", true, "abc\xEF\xBF\xBD", -1, ""},
      {R"({"url":"\ud83d\ude00!"})", true, "\xF0\x9F\x98\x80!", -1, ""},
      {R"({"url":"\ude00\ud83d"})", true, "\xEF\xBF\xBD\xEF\xBF\xBD", -1, ""},
      {R"({"data":[1e400,-123456789012345678901234567890]})", true, "", -1,
       "[1e400,-123456789012345678901234567890]"},
      {R"({"data":"\udc00","url":"a"})", true, "a", -1, R"("\udc00")"},
      {R"({"n":9223372036854775807})", true, "", 9223372036854775807, ""},
      {R"({"n":9223372036854775808})", false, "", -1, ""},
      {R"({"n":1e2})", false, "", -1, ""},
      {R"({"n":-0})", true, "", 0, ""},
  };
  for (const auto& c : cases) {
    // A fresh Link for each body, so that a value from the case before cannot pass for one just
    // read.
    Link l;
    EXPECT_EQ(read(c.body, l), c.ok) << c.body;
    if (!c.ok) continue;
    EXPECT_EQ(l.url, c.url) << c.body;
    EXPECT_EQ(l.n, c.n) << c.body;
    EXPECT_EQ(l.data.text, c.data) << c.body;
  }
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold: read through one, it would come out as
// 9007199254740992.
TEST(ReadJSON, FlagAndLargeInteger) {
  Link l;
  ASSERT_TRUE(read(R"({"FLAG":true,"n":9007199254740993})", l));
  EXPECT_TRUE(l.flag);
  EXPECT_EQ(l.n, 9007199254740993);
}

// Finds where the first value ends without checking it: an object that never closes is returned
// whole. Brackets inside strings do not count. In the second case the depth goes 1, 2, 1 and
// reaches 0 at the bracket after 3, so the three that follow are left out.
TEST(ReadJSON, FirstValueKeepsExactText) {
  struct {
    const char* text;
    const char* first;
  } cases[] = {
      {R"(  {"a":"}"} rest)", R"({"a":"}"})"},
      {R"([1,[2,"]"],3]]]])", R"([1,[2,"]"],3])"},
      {R"("a\"b" tail)", R"("a\"b")"},
      {"123 456", "123"},
      {"true,", "true"},
      {"{\"open\":", "{\"open\":"},
  };
  for (const auto& c : cases) {
    auto v = common::firstValue(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.first) << c.text;
  }
  // White space alone holds no value, which is a failure and not an empty text.
  EXPECT_FALSE(common::firstValue(" \t\r\n"));
}

// Takes the first value as above but also checks that it is valid, so tru is refused here. What
// follows the value is still ignored.
TEST(ReadJSON, AnyOneValue) {
  EXPECT_EQ(common::parseValue(R"(  {"x": 1.50E+3}  {"y":2})").value(), R"({"x": 1.50E+3})");
  EXPECT_EQ(common::parseValue("null").value(), "null");
  EXPECT_EQ(common::parseValue("[1,2] x").value(), "[1,2]");
  EXPECT_FALSE(common::parseValue("{\"x\":tru}"));
  EXPECT_FALSE(common::parseValue(""));
}

// Commas and brackets inside strings or nested lists do not split an item, and the space around an
// item is not part of it. The items are views, so the text must outlive them. An empty list
// succeeds with no items, unlike a text that is no list.
TEST(ReadJSON, ListItemsKeepTheirExactText) {
  using Items = std::vector<std::string_view>;
  EXPECT_EQ(common::parseList(R"( [ {"a":[1,"]"]} , 1.50E+3,"x\"]",null ,[]] tail)").value(),
            (Items{R"({"a":[1,"]"]})", "1.50E+3", R"("x\"]")", "null", "[]"}));
  EXPECT_EQ(common::parseList("[]").value(), Items{});
  EXPECT_EQ(common::parseList("[ ]").value(), Items{});
  for (const char* bad : {"", "{}", "\"[1]\"", "[1,]", "[1 2]", "[", "[\"\\ud83d\" 1]"})
    EXPECT_FALSE(common::parseList(bad)) << bad;
}

// Without escapes the view points into the body, which spares a copy of a long text but means the
// body must outlive the Link. With escapes the decoded text is nowhere in the body, so it needs
// storage of its own.
TEST(ReadJSON, TextViewPointsIntoTheBodyUnlessEscaped) {
  std::string body = R"({"view":"data:image/png;base64,AAAA"})";
  Link l;
  ASSERT_TRUE(read(body, l));
  EXPECT_EQ(l.view.view, "data:image/png;base64,AAAA");
  // These two bounds prove that no copy was made; the comparison of the text alone would not.
  EXPECT_GE(l.view.view.data(), body.data());
  EXPECT_LT(l.view.view.data(), body.data() + body.size());
  ASSERT_TRUE(read(R"({"view":"a\/b\u05d0"})", l));
  EXPECT_EQ(l.view.view, "a/b\xD7\x90");
  EXPECT_FALSE(read(R"({"view":5})", l));
}

// The inner spaces stay and the outer ones go. As the view points into body, body must live as
// long as it is used.
TEST(ReadJSON, RawViewKeepsTheMemberAsSentInsideTheText) {
  std::string body = R"({"a": [1, {"b":"x"}] , "c":2})";
  common::RawView a;
  const common::Member members[] = {{"A", &a}};
  ASSERT_TRUE(common::parseRecord(body, members));
  EXPECT_EQ(a.text, R"([1, {"b":"x"}])");
  EXPECT_GE(a.text.data(), body.data());
}

TEST(ReadJSON, ArraysHandEachElementInOrder) {
  struct {
    const char* text;
    bool ok;
    std::vector<std::string> elements;
  } cases[] = {
      {"[]", true, {}},
      {" [ 1 , \"a,]\" , [2,[3]], {\"k\":[]} ] tail",
       true,
       {"1", "\"a,]\"", "[2,[3]]", "{\"k\":[]}"}},
      {"[null]", true, {"null"}},
      {"{}", false, {}},
      {"\"[1]\"", false, {}},
      {"[1,]", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    // The callback returns true to go on. It copies each element into a string, so got does not
    // depend on the views.
    bool ok = common::parseArray(c.text, [&](std::string_view e) {
      got.emplace_back(e);
      return true;
    });
    EXPECT_EQ(ok, c.ok) << c.text;
    // Nothing is said about elements handed over before a failure: a list that breaks late may
    // already have called the callback.
    if (c.ok) {
      EXPECT_EQ(got, c.elements) << c.text;
    }
  }
  // A refusal stops the walk and fails it.
  int seen = 0;
  // The first call makes seen 1 and goes on, the second makes it 2 and refuses. The 3 is never
  // handed over, so seen stays 2.
  EXPECT_FALSE(common::parseArray("[1,2,3]", [&](std::string_view) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

// Brackets to the given depth: nested(2) is [[]].
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Checks the grammar and not the range, so numbers too large for any machine type pass, and so do
// escaped lone halves of a pair. Nesting may go 1024 deep, and objects count as levels too: one
// object around 1023 lists is just at the limit.
TEST(IsJSON, EveryValidTextPasses) {
  const std::string cases[] = {
      "0",
      "-0",
      "-0.0e-0",
      "1E+2",
      "1e400",
      "-1e-400",
      "123456789012345678901234567890",
      "0.000000000000000000000000000000000000000000000000001",
      "\"\"",
      "\" \"",
      R"("\ud83d")",
      R"("\udc00\ud83d")",
      R"("\uD83D\uDE00")",
      R"("\u0000")",
      R"("\"\\\/\b\f\n\r\t")",
      "\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\"",
      "\"\xF0\x9F\x98\x80\"",
      "\"\xEF\xBF\xBF\"",
      "\"\xF4\x8F\xBF\xBF\"",
      "{}",
      "[]",
      " \t\r\n{ } \n",
      R"({"a":1,"a":2})",
      R"({"":[null,true,false]})",
      nested(1024),
      "{\"a\":" + nested(1023) + "}",
  };
  for (const auto& c : cases) EXPECT_TRUE(common::isJSON(c)) << c.substr(0, 80);
}

// The whole text must be a single value, so 1 2 and [1]x fail although parseValue would take their
// first part. The string with a zero byte is built with its length of 5, since a plain literal
// would end at that byte. The bad UTF-8 includes a code point above U+10FFFF and a sequence cut
// short. A nesting of 1025 is one level too deep.
TEST(IsJSON, InvalidTextsFail) {
  const std::string cases[] = {
      "",
      " ",
      "01",
      "-",
      "+1",
      "1.",
      ".5",
      "1e",
      "1e+",
      "0x10",
      "NaN",
      "Infinity",
      "tru",
      "nul",
      "True",
      "[1,]",
      "[,1]",
      "{,}",
      R"({"a"})",
      R"({"a":1,})",
      R"({a:1})",
      "{'a':1}",
      "[1 2]",
      "\"abc",
      "\"\\x\"",
      R"("\u12")",
      R"("\u12G4")",
      "\"a\tb\"" /* raw tab */,
      std::string("\"a\0b\"", 5),
      "\"\xFF\"",
      "\"\xC0\xAF\"" /* overlong */,
      "\"\xED\xA0\xBD\"" /* a surrogate written in UTF-8 */,
      "\"\xF4\x90\x80\x80\"",
      "\"\xE2\x82\"",
      "1 2",
      "{} {}",
      "[1]x",
      nested(1025),
  };
  for (const auto& c : cases) EXPECT_FALSE(common::isJSON(c)) << c.substr(0, 80);
}

TEST(Unescape, PairsJoinAndLoneHalvesAreReplaced) {
  struct {
    const char* token;
    const char* text;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u05D0\u05d1")", "\xD7\x90\xD7\x91"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("x\ud83d")", "x\xEF\xBF\xBD"},
      {R"("\ud83dx")", "\xEF\xBF\xBDx"},
      {R"("\ud83d\u0041")",
       "\xEF\xBF\xBD"
       "A"},
      {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\ude00")", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::unescape(c.token), c.text) << c.token;
}

}  // namespace
