#include "makersite/limits.h"

#include <gtest/gtest.h>

namespace site {
namespace {

TEST(RateText, ReadsCountsPerSecondsAndOff) {
  struct Case {
    const char* text;
    bool ok;
    double burst, perSecond;
  } cases[] = {
      {"10/3600", true, 10, 10.0 / 3600},
      {"120/6", true, 120, 20},
      {"0.5/1", true, 0.5, 0.5},
      {"off", true, 0, 0},
      {"10", false, 0, 0},
      {"10/0", false, 0, 0},
      {"-1/5", false, 0, 0},
      {"/5", false, 0, 0},
      {"5/x", false, 0, 0},
      {"5/5/5", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto r = parseRate(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (!r) continue;
    EXPECT_DOUBLE_EQ(r->burst, c.burst) << c.text;
    EXPECT_DOUBLE_EQ(r->perSecond, c.perSecond) << c.text;
  }
}

TEST(TokenBucket, ABurstThenOneTokenPerInterval) {
  TokenBucket b(Rate{3, 0.5}, 100);  // three at once, then one every 2 s
  EXPECT_EQ(b.take(100), 0);
  EXPECT_EQ(b.take(100), 0);
  EXPECT_EQ(b.take(100), 0);
  EXPECT_EQ(b.take(100), 2);    // empty: a token in 2 s
  EXPECT_EQ(b.take(101), 1);    // half a token there: one more second
  EXPECT_EQ(b.take(102), 0);    // a whole one
  EXPECT_EQ(b.take(102.1), 2);  // ceil(1.9)
  EXPECT_FALSE(b.full(103));
  EXPECT_TRUE(b.full(108));  // 6 s bring the three back
  // Never more than the burst, however long the quiet.
  EXPECT_EQ(b.take(10000), 0);
  EXPECT_EQ(b.take(10000), 0);
  EXPECT_EQ(b.take(10000), 0);
  EXPECT_GT(b.take(10000), 0);
}

TEST(TokenBucket, AClockGoingBackGivesNothingAway) {
  TokenBucket b(Rate{1, 1}, 50);
  EXPECT_EQ(b.take(50), 0);
  EXPECT_EQ(b.take(40), 1);  // ten seconds "earlier" refill nothing
  EXPECT_EQ(b.take(50.5), 1);
  EXPECT_EQ(b.take(51), 0);
}

TEST(TokenBucket, AWaitOfLessThanASecondIsSaidAsOne) {
  TokenBucket b(Rate{1, 100}, 0);
  EXPECT_EQ(b.take(0), 0);
  EXPECT_EQ(b.take(0), 1);
}

struct FakeClock {
  double now = 1000;
  RateLimits::Clock clock() {
    return [this] { return now; };
  }
};

TEST(RateLimits, EachAddressAndKindHasItsOwnBucket) {
  FakeClock t;
  auto rates = RateLimits::defaults();
  rates[0] = Rate{2, 1.0 / 60};  // create: two, then one a minute
  RateLimits limits(rates, t.clock());
  EXPECT_EQ(limits.take(Limit::create, "10.0.0.1"), 0);
  EXPECT_EQ(limits.take(Limit::create, "10.0.0.1"), 0);
  EXPECT_EQ(limits.take(Limit::create, "10.0.0.1"), 60);
  EXPECT_EQ(limits.take(Limit::create, "10.0.0.2"), 0);  // another address
  EXPECT_EQ(limits.take(Limit::get, "10.0.0.1"), 0);     // another kind
  t.now += 30;
  EXPECT_EQ(limits.take(Limit::create, "10.0.0.1"), 30);
  t.now += 30;
  EXPECT_EQ(limits.take(Limit::create, "10.0.0.1"), 0);
}

TEST(RateLimits, CheckLooksWithoutTaking) {
  FakeClock t;
  auto rates = RateLimits::defaults();
  rates[3] = Rate{2, 1.0 / 60};  // wrong keys
  RateLimits limits(rates, t.clock());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(limits.check(Limit::failedKey, "a"), 0);
  EXPECT_EQ(limits.take(Limit::failedKey, "a"), 0);
  EXPECT_EQ(limits.take(Limit::failedKey, "a"), 0);
  EXPECT_EQ(limits.check(Limit::failedKey, "a"), 60);
  EXPECT_EQ(limits.check(Limit::failedKey, "a"), 60);
  t.now += 60;
  EXPECT_EQ(limits.check(Limit::failedKey, "a"), 0);
}

TEST(RateLimits, OffNeverRefuses) {
  FakeClock t;
  auto rates = RateLimits::defaults();
  rates[1] = Rate{};
  RateLimits limits(rates, t.clock());
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(limits.take(Limit::get, "a"), 0);
}

TEST(RateLimits, ManyAddressesForgetTheQuietOnesAndKeepTheBusyLimited) {
  FakeClock t;
  auto rates = RateLimits::defaults();
  rates[0] = Rate{1, 1.0 / 3600};
  RateLimits limits(rates, t.clock(), 160);  // ten per shard
  EXPECT_EQ(limits.take(Limit::create, "busy"), 0);
  // A flood of other addresses within the hour: the busy one stays limited
  // as long as its shard is not overrun by busy addresses too.
  for (int i = 0; i < 5; ++i) limits.take(Limit::create, std::to_string(i) + "a");
  EXPECT_GT(limits.take(Limit::create, "busy"), 0);
  // An hour on, every bucket is full again and may be forgotten.
  t.now += 3600;
  for (int i = 0; i < 5000; ++i) limits.take(Limit::create, std::to_string(i) + "b");
  EXPECT_EQ(limits.take(Limit::create, "busy"), 0);
}

}  // namespace
}  // namespace site
