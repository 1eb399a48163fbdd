// Filling page templates and making JSON safe inside a script element.
#include "common/page.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "service/assets.h"

namespace {

const std::string kToken(48, 'c');

// The pieces the program fills its main page with (made on first use: the
// embedded texts are set up by another file's initialisers).
common::PagePieces pieces() {
  return {
      .baseHTML = assets::baseHTML,
      .baseCSS = assets::baseCSS,
      .baseJS = assets::baseJS,
      .coreScript = assets::coreScript,
      .sigHTML = assets::sigHTML,
      .emblem = assets::emblem,
      .logo = assets::logo,
      .token = kToken,
      .title = "Melvora",
      .version = "1.2.1",
      .appId = "Pardelo",
      .site = "https://site.example/",
  };
}

TEST(ReplacePass, ScansOnceLeftToRight) {
  const common::Replacement table[] = {
      {"__A__", "__B__"}, {"__B__", "b"}, {"__AB", "no"}, {"__J__", "[\"<\xE2\x80\xA9\"]", true}};
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"x__A__y", "x__B__y"},    // what a pass inserts is not scanned again
      {"__B____A__", "b__B__"},  // matches back to back
      {"__ABC__", "noC__"},      // the first entry that matches wins, in table order
      {"___A__", "___B__"},      // a placeholder may begin inside a run of underscores
      {"__J____J__", R"(["\u003c\u2029"]["\u003c\u2029"])"},  // a JSON value, made safe
      {"__UNKNOWN__ __", "__UNKNOWN__ __"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(common::replacePass(c.in, table), c.out) << c.in;
}

TEST(ScriptJSON, EscapesOnlyTheThree) {
  EXPECT_EQ(common::scriptJSON(R"({"a":"</script><b>"})"), R"({"a":"\u003c/script>\u003cb>"})");
  EXPECT_EQ(common::scriptJSON("\"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xA7\""),
            "\"\\u2028|\\u2029|\xE2\x80\xA7\"");
  EXPECT_EQ(common::scriptJSON("\"שלום\" \\u003c"), "\"שלום\" \\u003c");
  // Escapes at either end, and a cut sequence at the end, which stays.
  EXPECT_EQ(common::scriptJSON("<x<"), "\\u003cx\\u003c");
  EXPECT_EQ(common::scriptJSON("\xE2\x80\xA8<"), "\\u2028\\u003c");
  EXPECT_EQ(common::scriptJSON("a\xE2\x80"), "a\xE2\x80");
  EXPECT_EQ(common::scriptJSON("a\xE2"), "a\xE2");
  EXPECT_EQ(common::scriptJSON(""), "");
}

TEST(Page, MainPageCarriesTheMarkersAndNoPlaceholders) {
  std::string page = common::fillPage(assets::mainPage, pieces(), std::nullopt, std::nullopt);
  EXPECT_NE(page.find("data-app=\"Pardelo\""), std::string::npos);
  EXPECT_NE(page.find("data-version=\"1.2.1\""), std::string::npos);
  EXPECT_NE(page.find("var TOKEN = \"" + kToken + "\";"), std::string::npos);
  EXPECT_NE(page.find("<title>Melvora | Zevrani</title>"), std::string::npos);
  EXPECT_NE(page.find("data:image/png;base64," + common::base64Encode(assets::logo)),
            std::string::npos);
  EXPECT_NE(page.find("data:image/png;base64," + common::base64Encode(assets::emblem)),
            std::string::npos);
  EXPECT_NE(page.find("<footer class=\"sig\">"), std::string::npos);
  for (const char* p :
       {"__BASEHTML__", "__BASECSS__", "__BASEJS__", "__CORE__", "__SIG__", "__TOKEN__",
        "__EMBLEM__", "__LOGO__", "__TITLE__", "__VERSION__", "__APPID__", "__SITE__"})
    EXPECT_EQ(page.find(p), std::string::npos) << p;
  EXPECT_NE(page.find("https://site.example/"), std::string::npos);
}

TEST(Page, DataAndPartsAreInsertedOnceAndSafely) {
  const std::string tmpl = "<script>var D = __DATA__; var P = __PARTS__; __TITLE__</script>";
  std::string data = "{\"t\":\"__TOKEN__ __TITLE__ </script> \xE2\x80\xA8\"}";
  std::string page =
      common::fillPage(tmpl, pieces(), data, std::vector<std::string>{"a\"b", "</x>"});
  EXPECT_EQ(page,
            "<script>var D = {\"t\":\"__TOKEN__ __TITLE__ \\u003c/script> \\u2028\"}; "
            "var P = [\"a\\\"b\",\"\\u003c/x>\"]; Melvora</script>");
  EXPECT_EQ(common::fillPage(tmpl, pieces(), std::nullopt, std::nullopt),
            "<script>var D = null; var P = null; Melvora</script>");
}

}  // namespace
