// The board store's pure pieces: safe file replacement, the preferences file,
// the daily copies' names and their trimming.
#include "service/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "service/files.h"
#include "temp_folder.h"

namespace {
namespace fs = std::filesystem;

// The folder's names, sorted.
class Folder : public TempFolder {
 protected:
  // Sorting is needed because directory_iterator gives no fixed order, and the tests compare whole
  // lists. Subfolders would be listed by name but not entered.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::ranges::sort(out);
    return out;
  }
};

using WriteFileSafe = Folder;

// Neither parent folder exists at the first write. The second text is shorter than the first, so
// any remainder of the old content would show up in the comparison.
TEST_F(WriteFileSafe, CreatesParentsAndReplacesWhole) {
  fs::path file = dir / "a" / "b" / "data.json";
  ASSERT_TRUE(service::writeFileSafe(file, "{\"v\":1}"));
  EXPECT_EQ(service::readFile(file), "{\"v\":1}");
  ASSERT_TRUE(service::writeFileSafe(file, "2"));
  EXPECT_EQ(service::readFile(file), "2");
  EXPECT_FALSE(fs::exists(dir / "a" / "b" / "data.json.tmp"));
  EXPECT_EQ((fs::status(file).permissions() & fs::perms::owner_write), fs::perms::owner_write);
}

TEST_F(WriteFileSafe, LeftoverTemporaryFileIsOverwritten) {
  // Longer than the new text on purpose: if the temporary file were not emptied first, the "1"
  // would be followed by the rest of this line.
  touch("data.json.tmp", "a much longer half-written leftover of an earlier crash");
  ASSERT_TRUE(service::writeFileSafe(dir / "data.json", "1"));
  EXPECT_EQ(service::readFile(dir / "data.json"), "1");
  EXPECT_FALSE(fs::exists(dir / "data.json.tmp"));
}

TEST_F(WriteFileSafe, FailedRenameKeepsTheOldAndRemovesTheTemporary) {
  // A folder in the file's place: the temporary file is written, the move over
  // it fails.
  fs::create_directories(dir / "data.json" / "inner");
  auto r = service::writeFileSafe(dir / "data.json", "new");
  ASSERT_FALSE(r);
  // The error has to name the file that could not be replaced.
  EXPECT_NE(r.error().find("data.json"), std::string::npos) << r.error();
  EXPECT_TRUE(fs::is_directory(dir / "data.json" / "inner"));
  EXPECT_FALSE(fs::exists(dir / "data.json.tmp"));
}

TEST_F(WriteFileSafe, UncreatableFolderFails) {
  // A regular file where a folder is needed, so the parent cannot be created.
  touch("plain");
  auto r = service::writeFileSafe(dir / "plain" / "data.json", "x");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

using WriteFileNew = Folder;

// The last argument selects exclusive writing: with true, an existing file makes the call fail and
// keeps its content. Unlike writeFileSafe, a missing parent folder is a failure and is not
// created.
TEST_F(WriteFileNew, ExclusiveNeverTouchesAnExistingFile) {
  touch("picture.png", "stored");
  EXPECT_FALSE(service::writeFileNew(dir / "picture.png", "other", true));
  EXPECT_EQ(service::readFile(dir / "picture.png"), "stored");
  ASSERT_TRUE(service::writeFileNew(dir / "fresh.png", "new", true));
  EXPECT_EQ(service::readFile(dir / "fresh.png"), "new");
  // A claimed (empty) file is written over when not exclusive.
  touch("claimed.csv", "");
  ASSERT_TRUE(service::writeFileNew(dir / "claimed.csv", "a,b", false));
  EXPECT_EQ(service::readFile(dir / "claimed.csv"), "a,b");
  EXPECT_FALSE(service::writeFileNew(dir / "missing" / "x.png", "x", true));
}

using ReadJSONFile = Folder;

TEST_F(ReadJSONFile, CompactsValidAndRefusesTheRest) {
  struct {
    const char* text;
    std::optional<std::string> out;
  } cases[] = {
      {"{ \"a\" : 1.50E+3 ,\n \"b\": [ \"x y\" ] }\n", R"({"a":1.50E+3,"b":["x y"]})"},
      {"5", "5"},
      {"\"\\u003c/script>\"", "\"\\u003c/script>\""},
      {"{\"a\":1} x", std::nullopt},
      {"{\"a\":", std::nullopt},
      {"", std::nullopt},
      {"{\"a\":1}{\"b\":2}", std::nullopt},
  };
  for (const auto& c : cases) {
    touch("f.json", c.text);
    EXPECT_EQ(service::readJSONFile(dir / "f.json"), c.out) << c.text;
  }
  // A missing file gives the same result as an invalid one, so a caller cannot tell them apart.
  EXPECT_EQ(service::readJSONFile(dir / "missing.json"), std::nullopt);
}

// Members are read independently: "accepted":"yes" leaves the default false, yet seen is still
// taken. The same holds inside seen, where "x":1 is dropped and "y":true kept. Text that is no
// object gives all defaults.
TEST(Prefs, ReadingKeepsDefaultsForWhatCannotBeRead) {
  using Seen = std::map<std::string, bool>;
  struct {
    const char* text;
    bool accepted;
    Seen seen;
  } cases[] = {
      {R"({"accepted":true,"seen":{"b":true,"a":false}})", true, {{"a", false}, {"b", true}}},
      {R"({"ACCEPTED":true,"Seen":{"x":true}})", true, {{"x", true}}},
      {R"({"accepted":"yes","seen":{"x":true}})", false, {{"x", true}}},
      {R"({"accepted":true,"seen":["x"]})", true, {}},
      {R"({"accepted":true,"seen":{"x":1,"y":true}})", true, {{"y", true}}},
      {R"(not json)", false, {}},
      {R"([true])", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    service::Prefs p = service::parsePrefs(c.text);
    EXPECT_EQ(p.Accepted, c.accepted) << c.text;
    EXPECT_EQ(p.Seen, c.seen) << c.text;
  }
}

TEST(Prefs, FileTextIsIndentedByOneSpaceWithSortedSeen) {
  EXPECT_EQ(service::prefsText({}), "{\n \"accepted\": false\n}");
  // Given out of order to show the sorting. Order is by bytes, so the Hebrew key follows the Latin
  // ones. An empty Seen, as in the check above, leaves the member out.
  service::Prefs p{true, {{"zeta", true}, {"alpha", true}, {"מודעה", false}}};
  EXPECT_EQ(service::prefsText(p),
            "{\n \"accepted\": true,\n \"seen\": {\n  \"alpha\": true,\n  \"zeta\": true,\n"
            "  \"מודעה\": false\n }\n}");
  service::Prefs back = service::parsePrefs(service::prefsText(p));
  EXPECT_EQ(back.Accepted, p.Accepted);
  EXPECT_EQ(back.Seen, p.Seen);
}

// The padding matters to trimBackups: with fixed widths, sorting the names also sorts the dates.
TEST(CopyName, LocalDateWithLeadingZeros) {
  using namespace std::chrono;
  EXPECT_EQ(service::copyName(2025y / 1 / 5), "data-2025-01-05.json");
  EXPECT_EQ(service::copyName(2024y / 12 / 31), "data-2024-12-31.json");
}

using TrimBackups = Folder;

// 42 dated copies and data-notes.json make 43 names that count. A limit of 40 removes the first
// three in name order, January 1 to 3. data-notes.json stays because "n" sorts after the digits,
// but it takes up one of the 40 places.
TEST_F(TrimBackups, KeepsTheNewestNamesAndUserFilesThatSortLast) {
  using namespace std::chrono;
  std::vector<std::string> dated;
  // Counting in sys_days carries over the month's end: the last of the 42 names is for 2025-02-11.
  sys_days first = sys_days(2025y / 1 / 1);
  for (int i = 0; i < 42; ++i) dated.push_back(service::copyName(year_month_day(first + days(i))));
  for (const auto& n : dated) touch(n);
  touch("data-notes.json");
  touch("notes.txt");  // not a copy's name: neither counted nor touched
  service::trimBackups(dir, 40);
  std::vector<std::string> want(dated.begin() + 3, dated.end());
  want.push_back("data-notes.json");
  want.push_back("notes.txt");
  EXPECT_EQ(names(), want);
}

TEST_F(TrimBackups, FewerThanTheLimitAndMissingFolder) {
  touch("data-2025-01-01.json");
  touch("data-2025-01-02.json");
  // Exactly at the limit nothing is removed; with a limit of 1 below, the older copy goes.
  service::trimBackups(dir, 2);
  EXPECT_EQ(names().size(), 2u);
  service::trimBackups(dir, 1);
  EXPECT_EQ(names(), std::vector<std::string>{"data-2025-01-02.json"});
  service::trimBackups(dir / "missing", 0);  // must simply return
}

}  // namespace
