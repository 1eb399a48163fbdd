// The daily copies: their names and their trimming.
#include "service/copies.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

TEST(CopyName, LocalDateWithLeadingZeros) {
  using namespace std::chrono;
  EXPECT_EQ(service::copyName(2025y / 1 / 5), "data-2025-01-05.json");
  EXPECT_EQ(service::copyName(2024y / 12 / 31), "data-2024-12-31.json");
}

using TrimBackups = TempFolder;

// Being a copy is decided by the name's pattern, not by a valid date, so data-notes.json takes one
// of the 40 places.
TEST_F(TrimBackups, KeepsTheNewestNamesAndUserFilesThatSortLast) {
  using namespace std::chrono;
  std::vector<std::string> dated;
  sys_days first = sys_days(2025y / 1 / 1);
  // Adding days to a sys_days crosses the month's end correctly: the 42 names run from 1 January
  // to 11 February.
  for (int i = 0; i < 42; ++i) dated.push_back(service::copyName(year_month_day(first + days(i))));
  for (const auto& n : dated) touch(n);
  touch("data-notes.json");
  touch("notes.txt");  // not a copy's name: neither counted nor touched
  service::trimBackups(dir, 40);
  // 43 names count, 42 dated and data-notes.json, so three must go: 1 to 3 January. The notes file
  // sorts after the digits and stays.
  std::vector<std::string> want(dated.begin() + 3, dated.end());
  want.push_back("data-notes.json");
  want.push_back("notes.txt");
  EXPECT_EQ(names(), want);
}

TEST_F(TrimBackups, FewerThanTheLimitAndMissingFolder) {
  touch("data-2025-01-01.json");
  touch("data-2025-01-02.json");
  service::trimBackups(dir, 2);
  EXPECT_EQ(names().size(), 2u);
  service::trimBackups(dir, 1);
  EXPECT_EQ(names(), std::vector<std::string>{"data-2025-01-02.json"});
  service::trimBackups(dir / "missing", 0);  // must simply return
}

}  // namespace
