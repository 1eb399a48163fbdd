// Names of saved files: safeName and freePath.
#include "service/saved.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {
namespace fs = std::filesystem;

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Forbidden characters, control characters and blanks collapse as one run into a single space,
// then blanks at both ends and trailing dots go. If nothing is left, the fallback name is used.
// The limit is 60 characters, not bytes: 70 alefs (140 bytes) become 60 (120 bytes). The cut comes
// last, so 59 letters and " b" end in a space.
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
  for (const auto& c : cases) EXPECT_EQ(service::safeName(c.name, "Melvora"), c.out) << c.name;
}

using FreePath = TempFolder;

TEST_F(FreePath, NumbersFromTwoAndNeverTakesAnExistingFile) {
  std::ofstream(dir / "לוח.nelka") << "keep";
  // Each call creates the file it returns, which is why the same request right after it moves on
  // to (3).
  auto a = service::freePath(dir, "לוח", ".nelka");
  auto b = service::freePath(dir, "לוח", ".nelka");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, dir / "לוח (2).nelka");
  EXPECT_EQ(*b, dir / "לוח (3).nelka");
  EXPECT_TRUE(fs::exists(*a));  // claimed as an empty file
  EXPECT_EQ(fs::file_size(*a), 0u);
  std::ifstream in(dir / "לוח.nelka");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  // A folder of the same name is stepped over too.
  fs::create_directory(dir / "x.csv");
  EXPECT_EQ(service::freePath(dir, "x", ".csv"), dir / "x (2).csv");
}

TEST_F(FreePath, ConcurrentClaimsGetDistinctFiles) {
  constexpr int kThreads = 16;
  std::vector<fs::path> got(kThreads);
  std::vector<std::thread> threads;
  // Every thread writes only its own element of a vector that is already full size, so no lock is
  // needed. A failed claim is stored as an empty path, which the checks below rule out.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { got[i] = service::freePath(dir, "same", ".csv").value_or(""); });
  for (auto& t : threads) t.join();
  std::set<fs::path> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  EXPECT_FALSE(distinct.contains(fs::path()));
  EXPECT_TRUE(distinct.contains(dir / "same.csv"));
  // Sixteen claims in an empty folder must use up same.csv and (2) to (16) without a gap.
  EXPECT_TRUE(distinct.contains(dir / "same (16).csv"));
}

// The number goes before the first dot, not before the extension: "AUX.txt (2).csv" would still
// begin with the device name AUX, while "AUX (2).txt.csv" does not. Longer names such as CONSOLE
// and COM10 are no devices and stay unnumbered.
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
  for (const auto& c : cases) {
    auto got = service::freePath(dir, c.base, c.extension);
    ASSERT_TRUE(got) << c.base;
    EXPECT_EQ(got->filename(), c.got) << c.base;
  }
}

TEST_F(FreePath, MissingFolderFailsInsteadOfSearchingForever) {
  // No higher number can succeed in a folder that is not there, so only a name already taken may
  // lead to the next try. The error has to name the wanted file.
  auto r = service::freePath(dir / "missing", "x", ".csv");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("x.csv"), std::string::npos) << r.error();
}

}  // namespace
