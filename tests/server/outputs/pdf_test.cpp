// What counts as a whole PDF from the browser, and the browser's time limit.
#include "outputs/pdf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "temp_folder.h"

namespace {
namespace fs = std::filesystem;

using WholePDF = TempFolder;

// Joins head, a filler of x and tail into exactly `size` bytes, so the default 500 is 5 + 490 + 5.
// `size` must be at least the two ends together: the subtraction is unsigned and would wrap round.
std::string pdf(size_t size, std::string_view head = "%PDF-", std::string_view tail = "%%EOF") {
  std::string s(head);
  s += std::string(size - head.size() - tail.size(), 'x');
  s += tail;
  return s;
}

TEST_F(WholePDF, SizeStartAndEnd) {
  struct {
    const char* what;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"500 bytes", pdf(500), true},
      {"499 bytes", pdf(499), false},
      {"a line break after the end", pdf(600, "%PDF-", "%%EOF\n"), true},
      {"carriage return and line feed", pdf(600, "%PDF-", "%%EOF\r\n"), true},
      {"no header", pdf(600, "%PDX-"), false},
      {"header later", pdf(600, " %PDF-"), false},
      {"cut short", pdf(600, "%PDF-", "%%EO"), false},
      {"end marker earlier only", pdf(600, "%PDF-", "%%EOF\nxref"), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    fs::path file = dir / "out.pdf.part";
    // The unnamed stream is destroyed at the end of the statement, which flushes the bytes before
    // wholePDF opens the file. Opening also truncates, so nothing of the previous case is left
    // behind.
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_EQ(outputs::wholePDF(file), c.whole) << c.what;
  }
  EXPECT_FALSE(outputs::wholePDF(dir / "missing"));
  // A folder exists but is not a file, so existence alone must not be enough.
  EXPECT_FALSE(outputs::wholePDF(dir));
}

TEST(BrowserLimit, TwoMinutesUnlessATestBuildIsToldOtherwise) {
  // A value inherited from the caller's environment would otherwise hide the default.
  unsetenv("MELVORA_PDF_LIMIT_MS");
  EXPECT_EQ(outputs::browserLimit(), std::chrono::minutes(2));
  setenv("MELVORA_PDF_LIMIT_MS", "1500", 1);
#ifdef MELVORA_TEST_HOOKS
  EXPECT_EQ(outputs::browserLimit(), std::chrono::milliseconds(1500));
#else
  EXPECT_EQ(outputs::browserLimit(), std::chrono::minutes(2));
#endif
  // Text that is not a whole positive number falls back to the default in either build, including
  // "12x", whose first digits alone would parse.
  for (const char* bad : {"", "0", "-5", "12x", "1.5"}) {
    setenv("MELVORA_PDF_LIMIT_MS", bad, 1);
    EXPECT_EQ(outputs::browserLimit(), std::chrono::minutes(2)) << bad;
  }
  unsetenv("MELVORA_PDF_LIMIT_MS");
}

}  // namespace
