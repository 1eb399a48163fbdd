/*
 * Gives the checks of the site's JSON files good and broken texts and looks at the list of
 * problems that comes back. The table tests pass their texts straight to the checks, with no file
 * involved. In a table an empty expected problem means the list must be empty, while any other is
 * a piece of text that at least one problem must hold, so further problems do not fail the case.
 * The folder test goes through checkContent, first on the sample content and then on a temporary
 * folder filled step by step, where a whole message is compared.
 */
#include "makersite/check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace site {
namespace {

// Whether some problem holds the text.
bool mentions(const std::vector<std::string>& problems, std::string_view what) {
  // An empty text is found in any problem, so the table loops handle the empty case themselves
  // before they call this.
  for (const auto& p : problems)
    if (p.find(what) != std::string::npos) return true;
  return false;
}

// No problems give an empty string, which lets a test compare with "" and have the problems
// printed when it fails.
std::string all(const std::vector<std::string>& problems) {
  std::string out;
  for (const auto& p : problems) out += p + "\n";
  return out;
}

// Member names count without regard to case: "Version" and "URL" pass, and "version" beside
// "VERSION" is a repeat. White space after the object is allowed, other text is not. The long
// notes are one character past the limit of 500.
TEST(CheckVersion, GoodAndBrokenFiles) {
  struct Case {
    std::string text;
    std::string_view problem;  // empty: passes
  } cases[] = {
      {R"({"version":"1.2.1","url":"https://pardelo.org/","notes":"x"})", ""},
      {R"({"version":"2.0","url":"https://pardelo.org/d"})", ""},
      {R"({"Version":"2.0","URL":"https://pardelo.org/d"})", ""},
      {R"({"version":"1.2.1","url":"https://pardelo.org/"} )", ""},
      {R"({"version":"1.2.1","url":"https://pardelo.org/"} x)", "not valid JSON"},
      {R"({"version":"1.2.1","url":"https://pardelo.org/")", "not valid JSON"},
      {R"(["1.2.1"])", "must be a JSON object"},
      {R"({"version":1.2,"url":"https://pardelo.org/"})", "version:"},
      {R"({"version":"1.2-beta","url":"https://pardelo.org/"})", "version:"},
      {R"({"version":"","url":"https://pardelo.org/"})", "version:"},
      {R"({"version":"1..2","url":"https://pardelo.org/"})", "version:"},
      {R"({"url":"https://pardelo.org/"})", "version:"},
      {R"({"version":"1.2.1","url":"http://pardelo.org/"})", "url:"},
      {R"({"version":"1.2.1","url":"https://"})", "url:"},
      {R"({"version":"1.2.1","url":"https://pardelo.org/a b"})", "url:"},
      {R"({"version":"1.2.1"})", "url:"},
      {R"({"version":"1.2.1","url":"https://pardelo.org/","notes":5})", "notes: must be a text"},
      {R"({"version":"1.2.1","version":"1.3","url":"https://pardelo.org/"})", "given twice"},
      {R"({"version":"1.2.1","VERSION":"1.3","url":"https://pardelo.org/"})", "given twice"},
      {"{\"version\":\"1.2.1\",\"url\":\"https://pardelo.org/\",\"notes\":\"" +
           std::string(501, 'n') + "\"}",
       "longer than 500"},
      {"{\"version\":\"1.2.1\",\"url\":\"https://pardelo.org/\",\"x\":\"" +
           std::string(70000, 'n') + "\"}",
       "larger than 64 KiB"},
  };
  for (const auto& c : cases) {
    auto problems = checkVersion(c.text);
    // The message shows only the first 100 characters, as one case is over 70000 long.
    if (c.problem.empty())
      EXPECT_TRUE(problems.empty()) << c.text << "\n" << all(problems);
    else
      EXPECT_TRUE(mentions(problems, c.problem)) << c.text.substr(0, 100) << "\n" << all(problems);
  }
}

TEST(CheckAds, GoodAndBrokenFiles) {
  // Wraps the list in the outer object; cases that test the outer shape write their text in full
  // instead.
  auto ads = [](std::string list) { return "{\"ads\":[" + list + "]}"; };
  // Ids are compared without the spaces around them, so " a " repeats "a" and three spaces count
  // as empty. The repeat is reported at the later ad, counted from 0. "2025-02-30" has the right
  // shape but is no day of the calendar.
  struct Case {
    std::string text;
    std::string_view problem;
  } cases[] = {
      {ads(R"({"id":"a","title":"t"},{"id":"b","body":"x","link":"https://x.org/","linkText":"y","until":"2099-01-01"})"),
       ""},
      {ads(R"({"id":7,"text":"x"},{"id":"8","text":"y"})"), ""},
      {R"({"ads":[]})", ""},
      {ads(R"({"ID":"a","Title":"t","LINKTEXT":"l","link":"https://x.org/"})"), ""},
      {R"([{"id":"a","title":"t"}])", "must be a JSON object"},
      {R"({"id":"a","title":"t"})", "ads: must be a list"},
      {R"({"ads":{}})", "ads: must be a list"},
      {ads(R"({"id":"a","title":"t"})") + " x", "not valid JSON"},
      {ads(R"("just text")"), "ads[0] must be an object"},
      {ads(R"({"title":"t"})"), "ads[0].id: missing"},
      {ads(R"({"id":"","title":"t"})"), "1 to 79 bytes"},
      {ads(R"({"id":"   ","title":"t"})"), "1 to 79 bytes"},
      {ads("{\"id\":\"" + std::string(80, 'i') + "\",\"title\":\"t\"}"), "1 to 79 bytes"},
      {ads(R"({"id":true,"title":"t"})"), "id: must be a text or a number"},
      {ads(R"({"id":"a","title":"t"},{"id":"a","title":"u"})"), "ads[1].id: \"a\" is used"},
      {ads(R"({"id":" a ","title":"t"},{"id":"a","title":"u"})"), "is used"},
      // The program writes 1000000 as 1e+06, and so the two are one id.
      {ads(R"({"id":1000000,"title":"t"},{"id":"1e+06","title":"u"})"), "is used"},
      {ads(R"({"id":"a","title":5})"), "title: must be a text"},
      {ads(R"({"id":"a","title":"t","until":20990101})"), "until: must be a text"},
      {ads(R"({"id":"a","title":"t","until":"2099-1-1"})"), "until: must be a date"},
      {ads(R"({"id":"a","title":"t","until":"2025-02-30"})"), "until: must be a date"},
      {ads(R"({"id":"a","title":"t","link":"http://x.org/"})"), "link: must be an https"},
      {ads(R"({"id":"a","title":"t","link":"javascript:void 0"})"), "link: must be an https"},
      {ads(R"({"id":"a"})"), "all empty"},
      {ads(R"({"id":"a","title":"","body":"","text":""})"), "all empty"},
      {ads(R"({"id":"a","titel":"t","text":"x"})"), "titel: the program knows no such member"},
      {ads(R"({"id":"a","title":"t","Title":"u"})"), "given twice"},
      {ads("{\"id\":\"a\",\"title\":\"" + std::string(121, 't') + "\"}"), "longer than 120"},
  };
  for (const auto& c : cases) {
    auto problems = checkAds(c.text);
    if (c.problem.empty())
      EXPECT_TRUE(problems.empty()) << c.text << "\n" << all(problems);
    else
      EXPECT_TRUE(mentions(problems, c.problem)) << c.text.substr(0, 120) << "\n" << all(problems);
  }
  // Builds 51 ads, one past the limit, with the different ids 0 to 50 so that no repeat comes into
  // it.
  std::string many;
  for (int i = 0; i < 51; ++i) {
    if (i) many += ',';
    many += "{\"id\":";
    many += std::to_string(i);
    many += ",\"title\":\"t\"}";
  }
  EXPECT_TRUE(mentions(checkAds(ads(many)), "more than 50"));
}

// The size of the number picks the form: 123456 and 0.0001 stay plain, 1e6 and 0.00001 take an
// exponent of at least two digits. No digits are lost, as 1234567 keeps all seven.
TEST(CheckAds, NumberIdsAsTheProgramWritesThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {42, "42"},
      {2.5, "2.5"},
      {1e6, "1e+06"},
      {123456, "123456"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-3, "-3"},
      {0, "0"},
      {1e21, "1e+21"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberId(c.value), c.text) << c.value;
}

class CheckFolder : public TempFolder {};

TEST_F(CheckFolder, TheSampleFolderPassesAndEachFileIsNamed) {
  auto sample = std::filesystem::path(MAKERSITE_CONTENT);
  EXPECT_EQ(all(checkContent(sample)), "");

  // The app's folder has neither file yet, and both must be reported: the first missing one does
  // not end the check.
  std::filesystem::create_directories(dir / "apps/drovane");
  auto problems = checkContent(dir);
  EXPECT_TRUE(mentions(problems, "apps/drovane/version.json: cannot be read")) << all(problems);
  EXPECT_TRUE(mentions(problems, "apps/drovane/ads.json: cannot be read"));
  // The unnamed stream closes at the end of the statement, so the text is on disk before
  // checkContent reads it.
  std::ofstream(dir / "apps/drovane/version.json")
      << R"({"version":"1.2.1","url":"https://a.org/"})";
  std::ofstream(dir / "apps/drovane/ads.json")
      << R"({"ads":[{"id":"a","until":"tomorrow","text":"x"}]})";
  problems = checkContent(dir);
  // Stops the test here on a wrong count, since problems[0] must not be read from an empty list.
  ASSERT_EQ(problems.size(), 1u) << all(problems);
  EXPECT_EQ(problems[0], "apps/drovane/ads.json: ads[0].until: must be a date YYYY-MM-DD");
}

}  // namespace
}  // namespace site
