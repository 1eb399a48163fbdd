// The print page of a job: its placeholders filled through scriptJSON, the
// parts list read from a request, and /kit's answers.
#include "outputs/print.h"

#include <gtest/gtest.h>

#include "service/assets.h"
#include "shell/identity.h"

namespace {

class Kit : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. The reference matters: the assets must land in the
  // shared object that shell::app() hands out, and a copy would be dropped on return.
  void SetUp() override {
    auto& id = shell::app();
    id.kitPage = assets::kitPage;
    id.coreScript = assets::coreScript;
    id.logo = assets::logo;
  }

  // Calls the route directly with a hand-built request, without a server. Status and body are
  // joined by a space, so one comparison such as "404 ..." checks both. The query is repeated in
  // the target to keep the two fields in agreement.
  static std::string call(const std::string& query) {
    http::Request req;
    req.method = "GET";
    req.path = "/kit";
    req.query = query;
    req.target = "/kit?" + query;
    auto reply = outputs::kitRoute(req);
    return std::to_string(reply.status) + " " + reply.body;
  }
};

// The script line that hands the job to the page.
std::string callLine(const std::string& page) {
  size_t at = page.find("Core.kitParts(");
  // Stops before the line break. With no call in the page the result is empty and matches no
  // expected line. If no line break follows, the count is still huge and substr cuts it at the end
  // of the page.
  return at == std::string::npos ? "" : page.substr(at, page.find('\n', at) - at);
}

// Data is JSON text that goes in as it stands, while parts are plain strings that still have to be
// written as JSON. Absent parts give null but an empty list gives [], so the two must not be
// merged. The last case keeps 1.50E+3 unchanged, which parsing and rewriting the number could
// alter, and leaves a placeholder name inside the data alone.
TEST_F(Kit, PlaceholdersOfTheJob) {
  struct {
    const char* what;
    std::optional<std::string> data;
    std::optional<std::vector<std::string>> parts;
    std::string line;
  } cases[] = {
      {"no data, no parts", std::nullopt, std::nullopt, "Core.kitParts(Core.unpack(null), null);"},
      {"empty list", R"({"a":1})", std::vector<std::string>{},
       R"(Core.kitParts(Core.unpack({"a":1}), []);)"},
      {"a closing script tag", R"({"t":"</script><b>"})", std::vector<std::string>{"</script>"},
       R"(Core.kitParts(Core.unpack({"t":"\u003c/script>\u003cb>"}), ["\u003c/script>"]);)"},
      {"line separators",
       "\"a\xE2\x80\xA8"
       "b\xE2\x80\xA9\"",
       std::vector<std::string>{"week", "x"},
       R"(Core.kitParts(Core.unpack("a\u2028b\u2029"), ["week","x"]);)"},
      {"data as sent", "[1.50E+3, \"__TOKEN__\"]", std::nullopt,
       R"(Core.kitParts(Core.unpack([1.50E+3, "__TOKEN__"]), null);)"},
  };
  for (const auto& c : cases) {
    outputs::Job job{c.data, c.parts, {}};
    std::string page = outputs::kitPage(job);
    EXPECT_EQ(callLine(page), c.line) << c.what;
    // Whatever the data, the page holds exactly its two scripts.
    size_t closes = 0;
    // Each search starts one character past the last match, so every closing tag is counted once.
    // The case with closing tags in both data and parts would count four if neither were escaped.
    for (size_t at = 0; (at = page.find("</script>", at)) != std::string::npos; ++at) ++closes;
    EXPECT_EQ(closes, 2u) << c.what;
  }
  std::string page = outputs::kitPage({});
  EXPECT_NE(page.find(R"(<link rel="icon" href="data:image/png;base64,iVBOR)"), std::string::npos);
  EXPECT_NE(page.find("var Core"), std::string::npos);
  EXPECT_NE(page.find("<title>Melvora</title>"), std::string::npos);
  EXPECT_NE(page.find(R"(<html lang="he" dir="rtl" translate="no">)"), std::string::npos);
  EXPECT_NE(page.find(R"(<style id="kitcss"></style>)"), std::string::npos);
  for (const char* placeholder : {"__CORE__", "__LOGO__", "__DATA__", "__PARTS__"})
    EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
}

TEST_F(Kit, JobFromTheQuery) {
  // The job goes into the table returned by outputs::jobs(), because kitRoute takes only the
  // request and has to find the job by its identifier.
  std::string id = outputs::jobs().add(R"({"k":2})", std::vector<std::string>{"week"});
  // The parameter may stand anywhere in the query, and when it is repeated the first one counts:
  // "job=other" at the end does not spoil the answer.
  for (const std::string& query : {"job=" + id, "auto=1&job=" + id, "job=" + id + "&job=other"}) {
    std::string got = call(query);
    EXPECT_TRUE(got.starts_with("200 <!doctype html>")) << query;
    EXPECT_NE(got.find(R"(Core.unpack({"k":2}), ["week"])"), std::string::npos) << query;
  }
  const std::string gone = "404 החלון הזה כבר לא פעיל. אפשר לפתוח אותו שוב מהתוכנה.\n";
  // Near misses: no query, an empty value, one digit too many in front, a key that only ends in
  // "job", and an identifier without its first digit. They all get the same answer as an unknown
  // job, so identifiers must match in full.
  for (const std::string& query : {std::string(), std::string("job="), "job=0" + id, "xjob=" + id,
                                   "other=1&job=" + id.substr(1)})
    EXPECT_EQ(call(query), gone) << query;
}

TEST(Parts, ReadFromTheRequest) {
  // Empty text and null both succeed and leave the parts absent, while [] succeeds with a list
  // that is present and empty. One element that is not a string refuses the whole list.
  struct {
    const char* raw;
    bool ok;
    std::optional<std::vector<std::string>> parts;
  } cases[] = {
      {"", true, std::nullopt},
      {"null", true, std::nullopt},
      {"[]", true, std::vector<std::string>{}},
      {R"(["week", "a\"b\u05d0"])", true, std::vector<std::string>{"week", "a\"b\xD7\x90"}},
      {R"("week")", false, std::nullopt},
      {R"(["week", 1])", false, std::nullopt},
      {R"([null])", false, std::nullopt},
      {R"({})", false, std::nullopt},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that a result left by an earlier case cannot satisfy a later
    // one.
    std::optional<std::vector<std::string>> parts;
    EXPECT_EQ(outputs::readParts(c.raw, parts), c.ok) << c.raw;
    // After a refusal the output is not compared, so callers should go by the returned flag alone.
    if (c.ok) {
      EXPECT_EQ(parts, c.parts) << c.raw;
    }
  }
}

}  // namespace
