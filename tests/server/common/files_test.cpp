// Writing the program's files safely and reading them back.
#include "common/files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace {
namespace fs = std::filesystem;

using Folder = TempFolder;
using WriteFileSafe = Folder;

TEST_F(WriteFileSafe, CreatesParentsAndReplacesWhole) {
  fs::path file = dir / "a" / "b" / "data.json";
  ASSERT_TRUE(common::writeFileSafe(file, "{\"v\":1}"));
  EXPECT_EQ(common::readFile(file), "{\"v\":1}");
  ASSERT_TRUE(common::writeFileSafe(file, "2"));
  EXPECT_EQ(common::readFile(file), "2");
  EXPECT_FALSE(fs::exists(dir / "a" / "b" / "data.json.tmp"));
  EXPECT_EQ((fs::status(file).permissions() & fs::perms::owner_write), fs::perms::owner_write);
}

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
  EXPECT_TRUE(fs::is_directory(dir / "data.json" / "inner"));
  EXPECT_FALSE(fs::exists(dir / "data.json.tmp"));
}

TEST_F(WriteFileSafe, UncreatableFolderFails) {
  touch("plain");
  auto r = common::writeFileSafe(dir / "plain" / "data.json", "x");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

using WriteFileNew = Folder;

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
  EXPECT_EQ(common::readJSONFile(dir / "missing.json"), std::nullopt);
}

}  // namespace
