// Writing the program's files safely and reading them back.
#include "common/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {
namespace fs = std::filesystem;

using Folder = TempFolder;
using WriteFileSafe = Folder;

// Neither a nor b exists beforehand. The second text is shorter than the first, so any rest of the
// old content would show.
TEST_F(WriteFileSafe, CreatesParentsAndReplacesWhole) {
  fs::path file = dir / "a" / "b" / "data.json";
  ASSERT_TRUE(common::writeFileSafe(file, "{\"v\":1}"));
  EXPECT_EQ(common::readFile(file), "{\"v\":1}");
  ASSERT_TRUE(common::writeFileSafe(file, "2"));
  EXPECT_EQ(common::readFile(file), "2");
  // The new text goes through a file with .tmp added to the name, which must be gone after
  // success.
  EXPECT_FALSE(fs::exists(dir / "a" / "b" / "data.json.tmp"));
  EXPECT_EQ((fs::status(file).permissions() & fs::perms::owner_write), fs::perms::owner_write);
}

// Both ways of writing must give the owner read and write and nobody else anything, whatever mode
// the replaced file had.
TEST_F(WriteFileSafe, FilesAreTheUsersAlone) {
  // An older file that others could read is replaced by one they cannot.
  touch("data.json", "old");
  fs::permissions(dir / "data.json", fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(common::writeFileSafe(dir / "data.json", "{\"remote\":{\"key\":\"k1234567890\"}}"));
  ASSERT_TRUE(common::writeFileNew(dir / "copy.nelka", "{}", true));
  for (const char* name : {"data.json", "copy.nelka"})
    EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
}

// The leftover is longer than the new text on purpose: without truncation its tail would be moved
// into data.json along with the new content.
TEST_F(WriteFileSafe, LeftoverTemporaryFileIsOverwritten) {
  touch("data.json.tmp", "a much longer half-written leftover of an earlier crash");
  ASSERT_TRUE(common::writeFileSafe(dir / "data.json", "1"));
  EXPECT_EQ(common::readFile(dir / "data.json"), "1");
  EXPECT_FALSE(fs::exists(dir / "data.json.tmp"));
}

TEST_F(WriteFileSafe, FailedRenameKeepsTheOldAndRemovesTheTemporary) {
  // A folder in the file's place: the temporary file is written, the move over
  // it fails.
  fs::create_directories(dir / "data.json" / "inner");
  auto r = common::writeFileSafe(dir / "data.json", "new");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("data.json"), std::string::npos) << r.error();
  // The inner folder proves that nothing was cleared away to make room for the file.
  EXPECT_TRUE(fs::is_directory(dir / "data.json" / "inner"));
  EXPECT_FALSE(fs::exists(dir / "data.json.tmp"));
}

// The parent is an ordinary file, so no folder can be made there, and the failure must come back
// as an error with a text.
TEST_F(WriteFileSafe, UncreatableFolderFails) {
  touch("plain");
  auto r = common::writeFileSafe(dir / "plain" / "data.json", "x");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

using WriteFileNew = Folder;

// The last argument decides about an existing file: true fails and leaves its content, false
// writes over it. The false form suits a name that freePath has already claimed with an empty
// file.
TEST_F(WriteFileNew, ExclusiveNeverTouchesAnExistingFile) {
  touch("picture.png", "stored");
  EXPECT_FALSE(common::writeFileNew(dir / "picture.png", "other", true));
  EXPECT_EQ(common::readFile(dir / "picture.png"), "stored");
  ASSERT_TRUE(common::writeFileNew(dir / "fresh.png", "new", true));
  EXPECT_EQ(common::readFile(dir / "fresh.png"), "new");
  // A claimed (empty) file is written over when not exclusive.
  touch("claimed.csv", "");
  ASSERT_TRUE(common::writeFileNew(dir / "claimed.csv", "a,b", false));
  EXPECT_EQ(common::readFile(dir / "claimed.csv"), "a,b");
  // Unlike writeFileSafe, this one does not create missing folders.
  EXPECT_FALSE(common::writeFileNew(dir / "missing" / "x.png", "x", true));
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
    EXPECT_EQ(common::readJSONFile(dir / "f.json"), c.out) << c.text;
  }
  // A missing file gives the same empty result as a broken one, so a caller cannot tell them apart
  // from the return value.
  EXPECT_EQ(common::readJSONFile(dir / "missing.json"), std::nullopt);
}

// Names of saved files: safeName and freePath.
std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Forbidden characters, control characters and white space become a space, with a run of them
// giving just one, so a:/b turns into a b. Ends are then trimmed, trailing dots included, and the
// cut to 60 comes last. It counts characters, not bytes: 70 alefs of two bytes each are cut to 60.
// If nothing remains, the second argument is the name.
TEST(SafeName, Cases) {
  const std::string alef = "א";  // two bytes in UTF-8
  struct {
    std::string name;
    std::string out;
  } cases[] = {
      {"לוח שבת", "לוח שבת"},
      {"???. . ..", "Melvora"},
      {"", "Melvora"},
      {"  \t\n", "Melvora"},
      {"a:/b", "a b"},
      {"a : / b", "a b"},
      {"a<>:\"/\\|?*b", "a b"},
      {"a\x01\x1f"
       "b",
       "a b"},
      {"name...", "name"},
      {"name. . .", "name"},
      {"v1.2 final", "v1.2 final"},
      {"\xC2\xA0 padded \xE3\x80\x80", "padded"},  // no-break and ideographic spaces
      {"a\xE2\x80\x83\xE2\x80\x83"
       "b",
       "a b"},  // em spaces inside
      {repeat(alef, 70), repeat(alef, 60)},
      // Nothing is trimmed after the cut.
      {repeat("a", 59) + " b", repeat("a", 59) + " "},
      {repeat(alef, 58) + ". b", repeat(alef, 58) + ". "},
      {repeat("a", 60) + "...", repeat("a", 60)},
  };
  for (const auto& c : cases) EXPECT_EQ(common::safeName(c.name, "Melvora"), c.out) << c.name;
}

using FreePath = TempFolder;

// The plain name is taken, so numbering starts at (2). The second call gets (3) only because the
// first one created its file; a function that merely returned a free name would give (2) twice.
TEST_F(FreePath, NumbersFromTwoAndNeverTakesAnExistingFile) {
  std::ofstream(dir / "לוח.nelka") << "keep";
  auto a = common::freePath(dir, "לוח", ".nelka");
  auto b = common::freePath(dir, "לוח", ".nelka");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, dir / "לוח (2).nelka");
  EXPECT_EQ(*b, dir / "לוח (3).nelka");
  EXPECT_TRUE(fs::exists(*a));  // claimed as an empty file
  EXPECT_EQ(fs::file_size(*a), 0u);
  std::ifstream in(dir / "לוח.nelka");
  std::string kept;
  in >> kept;
  // The existing file must keep its content, not just its name.
  EXPECT_EQ(kept, "keep");
  // A folder of the same name is stepped over too.
  fs::create_directory(dir / "x.csv");
  EXPECT_EQ(common::freePath(dir, "x", ".csv"), dir / "x (2).csv");
}

// Looking for a free name and creating it must be one step, or two threads could both see the same
// name as free.
TEST_F(FreePath, ConcurrentClaimsGetDistinctFiles) {
  constexpr int kThreads = 16;
  // Sized before the threads start, so each writes its own slot and no lock is needed.
  std::vector<fs::path> got(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { got[i] = common::freePath(dir, "same", ".csv").value_or(""); });
  // Joining comes before reading got, as the threads write to it until they end.
  for (auto& t : threads) t.join();
  std::set<fs::path> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  // A failed claim becomes an empty path. One such failure among 16 would still count as distinct
  // above, so it is checked separately.
  EXPECT_FALSE(distinct.contains(fs::path()));
  EXPECT_TRUE(distinct.contains(dir / "same.csv"));
  // With one plain name and the numbers 2 to 16, sixteen claims use every name and skip none.
  EXPECT_TRUE(distinct.contains(dir / "same (16).csv"));
}

TEST_F(FreePath, DeviceNamesCountAsTaken) {
  // Windows gives these names to devices whatever follows the dot: a save
  // under one of them would fail there for ever.
  struct {
    const char* base;
    const char* extension;
    const char* got;
  } cases[] = {
      {"CON", ".nelka", "CON (2).nelka"},       {"nul", ".csv", "nul (2).csv"},
      {"COM1", ".csv", "COM1 (2).csv"},         {"AUX.txt", ".csv", "AUX (2).txt.csv"},
      {"lpt1.a.b", ".csv", "lpt1 (2).a.b.csv"}, {"CONSOLE", ".csv", "CONSOLE.csv"},
      {"COM10", ".csv", "COM10.csv"},
  };
  // The part before the first dot is compared, in any case and as a whole, so CONSOLE and COM10
  // are free. The number goes in before that dot: AUX.txt (2).csv would still begin with the
  // device name AUX, while AUX (2).txt.csv does not.
  for (const auto& c : cases) {
    auto got = common::freePath(dir, c.base, c.extension);
    ASSERT_TRUE(got) << c.base;
    EXPECT_EQ(got->filename(), c.got) << c.base;
  }
}

// Only a name already taken may lead to the next number. In a missing folder every number would
// fail alike, so the first such failure must end the search, and the error names the file that was
// tried.
TEST_F(FreePath, MissingFolderFailsInsteadOfSearchingForever) {
  auto r = common::freePath(dir / "missing", "x", ".csv");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("x.csv"), std::string::npos) << r.error();
}

}  // namespace
