/*
 * Checks the gate that a board's record passes before it is stored: isRecord for shape and size,
 * utf16Length for the unit in which texts are measured, and readPut for the request that carries
 * the record. readPut unpacks the body, checks source and record, and hands the record on as raw
 * text. The small builders below make records exactly at a limit and one past it, so a limit that
 * moves by one in either direction fails a case.
 */
#include "makersite/record.h"

#include <gtest/gtest.h>

#include "makersite/messages.h"

namespace site {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A JSON list of n copies of item: items("{}", 3) gives [{},{},{}].
std::string items(std::string_view item, int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += item;
  }
  return out + "]";
}

// An object with n members whose names all differ, so that n is also the number of entries:
// overs(2) gives {"0":"x","1":"x"}. The names are not dates, and 500 of them still pass.
std::string overs(int n) {
  std::string out = "{";
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += '"';
    out += std::to_string(i);
    out += "\":\"x\"";
  }
  return out + "}";
}

// Texts are limited in UTF-16 code units, not bytes: a title of 80 alephs is 160 bytes and passes.
// For the ticker, 300 waves of two units make 600 and pass, while one more letter makes 601 and
// fails. Unknown members and absent ones are accepted, but a known member of the wrong type is
// refused.
TEST(Record, TheModelsLimits) {
  const std::string aleph = "\xd7\x90";         // one code unit
  const std::string wave = "\xf0\x9f\x91\x8b";  // two code units
  struct Case {
    std::string data;
    bool ok;
  } cases[] = {
      {"{}", true},
      {R"({"v":1,"rows":{"fri":[],"shab":[],"week":[]},"slides":[],"ticker":"","over":{},"shul":""})",
       true},
      {R"({"rows":null})", true},
      {"[]", false},
      {"\"board\"", false},
      {"5", false},
      {"null", false},
      {R"({"v":"1"})", false},
      {R"({"rows":[]})", false},
      {"{\"rows\":{\"fri\":" + items("{}", 12) + "}}", true},
      {"{\"rows\":{\"fri\":" + items("{}", 13) + "}}", false},
      {"{\"rows\":{\"shab\":" + items("{}", 13) + "}}", false},
      {"{\"rows\":{\"week\":" + items("{}", 10) + "}}", true},
      {"{\"rows\":{\"week\":" + items("{}", 11) + "}}", false},
      {R"({"rows":{"fri":{}}})", false},
      {R"({"rows":{"fri":[1]}})", false},
      {"{\"slides\":" + items("{}", 60) + "}", true},
      {"{\"slides\":" + items("{}", 61) + "}", false},
      {R"({"slides":{}})", false},
      {R"({"slides":[{"title":{"a":1}}]})", false},
      {R"({"slides":[{"days":[0,1]}]})", false},
      {"{\"slides\":[{\"title\":\"" + repeat(aleph, 80) + "\"}]}", true},
      {"{\"slides\":[{\"title\":\"" + repeat(aleph, 81) + "\"}]}", false},
      {"{\"slides\":[{\"text\":\"" + repeat(aleph, 400) + "\"}]}", true},
      {"{\"slides\":[{\"text\":\"" + repeat(aleph, 401) + "\"}]}", false},
      {"{\"slides\":[{\"id\":\"" + repeat("i", 41) + "\"}]}", false},
      {"{\"rows\":{\"fri\":[{\"n\":\"" + repeat(aleph, 61) + "\"}]}}", false},
      // Escapes count as the characters they stand for.
      {"{\"slides\":[{\"title\":\"" + repeat("\\u05d0", 80) + "\"}]}", true},
      {"{\"ticker\":\"" + repeat(wave, 300) + "\"}", true},
      {"{\"ticker\":\"" + repeat(wave, 300) + "a\"}", false},
      {"{\"ticker\":\"" + repeat("\\ud83d\\udc4b", 301) + "\"}", false},
      {"{\"shul\":\"" + repeat(aleph, 81) + "\"}", false},
      {R"({"ticker":5})", false},
      {"{\"over\":" + overs(500) + "}", true},
      {"{\"over\":" + overs(501) + "}", false},
      {R"({"over":{"2030-01-01":5}})", false},
      {"{\"over\":{\"2030-01-01\":\"" + repeat(aleph, 61) + "\"}}", false},
      // What a later program may add passes.
      {R"({"v":2,"extra":{"deep":[[1]]}})", true},
  };
  // The message shows the first 120 bytes only, as some cases run to thousands.
  for (const auto& c : cases) EXPECT_EQ(isRecord(c.data), c.ok) << c.data.substr(0, 120);
}

// The token is the string as written in JSON, quotes included; the quotes are not counted. An
// escape counts by what it stands for, so the escaped pair and the four raw bytes of the same
// character both give 2.
TEST(Record, UTF16Length) {
  struct Case {
    std::string token;
    std::size_t units;
  } cases[] = {
      {R"("")", 0},
      {R"("abc")", 3},
      {"\"\xd7\xa9\xd7\x9c\"", 2},
      {"\"\xf0\x9f\x91\x8b\"", 2},
      {R"("\ud83d\udc4b")", 2},
      {R"("\ud83d")", 1},  // a lone half counts as the one unit it is
      {R"("a\nb")", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16Length(c.token), c.units) << c.token;
}

// The error tells which stage refused. A body that is not one JSON object, or has a member of the
// wrong type, is bad data; then an absent or unknown source is reported, and last the record
// itself. Member names match in any case, but the source value does not: SRC is read, "PC" is
// refused.
TEST(Record, ReadingAPut) {
  struct Case {
    std::string body;
    std::string_view error;  // empty: taken
    std::string src = "";
    // A null base reads the same as none at all. Otherwise it must be written as a plain integer
    // from 0 up that fits 64 bits, so 1.0 and 1e3 are refused although their values are whole.
    std::optional<std::int64_t> base = std::nullopt;
  } cases[] = {
      {R"({"src":"pc","data":{}})", "", "pc", std::nullopt},
      {R"({"src":"web","data":{},"base":7})", "", "web", 7},
      {R"({"src":"web","data":{},"base":null})", "", "web", std::nullopt},
      {R"(  {"SRC":"pc","Data":{}}  )", "", "pc", std::nullopt},
      {R"({"src":"pc","data":{}} x)", messages::kBadData},
      {R"({"src":"pc","data":{}}{})", messages::kBadData},
      {R"({"src":"pc","data":{})", messages::kBadData},
      {"", messages::kBadData},
      {R"([{"src":"pc"}])", messages::kBadData},
      {R"({"src":5,"data":{}})", messages::kBadData},
      {R"({"src":"PC","data":{}})", messages::kBadSource},
      {R"({"src":"phone","data":{}})", messages::kBadSource},
      {R"({"data":{}})", messages::kBadSource},
      {R"({"src":"pc"})", messages::kBadRecord},
      {R"({"src":"pc","data":[]})", messages::kBadRecord},
      {R"({"src":"pc","data":null})", messages::kBadRecord},
      {R"({"src":"pc","data":{},"base":"3"})", messages::kBadData},
      {R"({"src":"pc","data":{},"base":-1})", messages::kBadData},
      {R"({"src":"pc","data":{},"base":1.0})", messages::kBadData},
      {R"({"src":"pc","data":{},"base":1e3})", messages::kBadData},
      {R"({"src":"pc","data":{},"base":99999999999999999999})", messages::kBadData},
  };
  for (const auto& c : cases) {
    auto r = readPut(c.body);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.body << ": " << r.error();
      EXPECT_EQ(r->src, c.src);
      // Every accepted case sends the same empty record, so the expected text can be fixed here.
      EXPECT_EQ(r->data, "{}");
      EXPECT_EQ(r->base, c.base) << c.body;
    } else {
      ASSERT_FALSE(r) << c.body;
      EXPECT_EQ(r.error(), c.error) << c.body;
    }
  }
}

// The spaces, line break, number spelling and escape would all change if the record were parsed
// and written out again. Data also comes before src here, so the order of members is free.
TEST(Record, ThePutKeepsTheRecordsBytes) {
  std::string data = "{ \"v\" : 1.50E+3 ,\n\t\"ticker\":\"\\u05d0\" }";
  auto r = readPut("{\"data\":" + data + ",\"src\":\"web\"}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->data, data);
}

}  // namespace
}  // namespace site
