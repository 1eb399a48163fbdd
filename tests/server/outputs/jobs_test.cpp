// The table of print jobs: the two-hour sweep on a clock of the test's own.
#include "outputs/jobs.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using outputs::JobClock;

TEST(Jobs, SweepAfterTwoHoursOnlyWhenAJobIsAdded) {
  JobClock::time_point now{};
  outputs::JobTable table([&] { return now; });
  std::string old = table.add("1", std::vector<std::string>{"week"});
  now += 1h;
  std::string younger = table.add(std::nullopt, std::nullopt);

  // Just under two hours after the first: it survives the next add.
  now += 1h - 1s;
  table.add("2", std::nullopt);
  ASSERT_TRUE(table.get(old));

  // Exactly two hours is not more than two hours.
  now += 1s;
  table.add("3", std::nullopt);
  ASSERT_TRUE(table.get(old));

  // Long past its time, the job stays readable while nothing is added.
  now += 5h;
  auto kept = table.get(old);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->data, "1");
  EXPECT_EQ(kept->parts, (std::vector<std::string>{"week"}));

  std::string fresh = table.add("4", std::nullopt);
  EXPECT_FALSE(table.get(old));
  EXPECT_FALSE(table.get(younger));
  auto got = table.get(fresh);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->made, now);
  EXPECT_FALSE(table.get(""));
  EXPECT_FALSE(table.get("00000000000000000000"));
}

TEST(Jobs, IdentifiersAreFreshHexAndDataStaysAbsent) {
  outputs::JobTable table;
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    std::string id = table.add(std::nullopt, std::nullopt);
    EXPECT_EQ(id.size(), 20u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 200u);
  auto job = table.get(*ids.begin());
  ASSERT_TRUE(job);
  EXPECT_FALSE(job->data);
  EXPECT_FALSE(job->parts);
}

TEST(Jobs, ManyWritersAndReadersAtOnce) {
  outputs::JobTable table;
  std::vector<std::thread> threads;
  std::atomic<int> missing = 0;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string data = std::to_string(t * 1000 + i);
        std::string id = table.add(data, std::nullopt);
        auto job = table.get(id);
        if (!job || job->data != data) ++missing;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(missing, 0);
}

}  // namespace
