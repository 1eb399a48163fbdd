// The rules of reading a JSON request body.
#include "service/json.h"

#include <gtest/gtest.h>

namespace {

using service::Member;
using service::RawJSON;

// One member for each kind of value the tests read. n starts at -1, so a number that was not sent
// differs from a sent 0.
struct Link {
  std::string url;
  std::int64_t n = -1;
  bool flag = false;
  RawJSON data;
};

// The table holds the addresses of this Link's fields, so it is built anew on each call.
std::expected<void, std::string> read(std::string_view body, Link& l) {
  const Member members[] = {{"url", &l.url}, {"n", &l.n}, {"flag", &l.flag}, {"data", &l.data}};
  return service::parseRecord(body, members);
}

// url, n and data are compared only when ok is true.
struct Case {
  const char* body;
  bool ok;
  const char* url;
  std::int64_t n;
  const char* data;
};

// Names match in any case and after their escapes are decoded, and the last duplicate wins. Text
// after the first object is ignored, but a skipped member must still be valid JSON. null is
// refused for url and n, yet kept as text in data.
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
  };
  for (const auto& c : cases) {
    Link l;
    auto r = read(c.body, l);
    EXPECT_EQ(r.has_value(), c.ok) << c.body;
    if (!c.ok) {
      // Every refusal gives the same message, whatever was wrong.
      EXPECT_EQ(r.error(), "המידע שנשלח לא תקין") << c.body;
      continue;
    }
    EXPECT_EQ(l.url, c.url) << c.body;
    EXPECT_EQ(l.n, c.n) << c.body;
    EXPECT_EQ(l.data.text, c.data) << c.body;
  }
}

// The number is 2^53 + 1. Read through a double it would become 9007199254740992.
TEST(ReadJSON, FlagAndLargeInteger) {
  Link l;
  ASSERT_TRUE(read(R"({"FLAG":true,"n":9007199254740993})", l));
  EXPECT_TRUE(l.flag);
  EXPECT_EQ(l.n, 9007199254740993);
}

// Only the end of the value is looked for: brackets inside strings do not count, and an object
// that never closes comes back as it stands.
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
    auto v = service::firstValue(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.first) << c.text;
  }
  // Blanks alone hold no value.
  EXPECT_FALSE(service::firstValue(" \t\r\n"));
}

// Unlike firstValue, parseValue also checks the value it cuts out, so the misspelt "tru" fails.
TEST(ReadJSON, AnyOneValue) {
  EXPECT_EQ(service::parseValue(R"(  {"x": 1.50E+3}  {"y":2})").value(), R"({"x": 1.50E+3})");
  EXPECT_EQ(service::parseValue("null").value(), "null");
  EXPECT_EQ(service::parseValue("[1,2] x").value(), "[1,2]");
  EXPECT_FALSE(service::parseValue("{\"x\":tru}"));
  EXPECT_FALSE(service::parseValue(""));
}

}  // namespace
