/*
 * Decides whether an address may make a request now, and how long it must wait if not. take and
 * check both go through use, which finds the address's bucket in one of 16 shards under that
 * shard's lock; the bucket is refilled from the elapsed time only when it is asked.
 */
#include "makersite/limits.h"

#include <charconv>
#include <chrono>
#include <cmath>

namespace site {
namespace {

// The test is written as !(v > 0) so that NaN is refused along with zero and negative numbers.
std::optional<double> number(std::string_view text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !(v > 0) || !std::isfinite(v))
    return std::nullopt;
  return v;
}

}  // namespace

// "30/60" gives a burst of 30 and 30 / 60 = 0.5 tokens a second; "off" gives a burst of 0, which
// use lets through without a bucket.
std::optional<Rate> parseRate(std::string_view text) {
  if (text == "off") return Rate{};
  auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto n = number(text.substr(0, slash));
  auto s = number(text.substr(slash + 1));
  if (!n || !s) return std::nullopt;
  return Rate{*n, *n / *s};
}

// use reads the clock before it takes the lock, so now can be slightly older than at_; such a call
// adds nothing and does not move at_ back.
void TokenBucket::refill(double now) {
  if (now > at_) tokens_ = std::min(rate_.burst, tokens_ + (now - at_) * rate_.perSecond);
  at_ = std::max(at_, now);
}

int TokenBucket::take(double now) {
  refill(now);
  if (tokens_ >= 1) {
    tokens_ -= 1;
    return 0;
  }
  // With 0.25 tokens left at 0.5 a second, 0.75 / 0.5 = 1.5 is rounded up to 2. The result must
  // not be 0, which means a token was taken.
  double wait = (1 - tokens_) / rate_.perSecond;
  return std::max(1, static_cast<int>(std::ceil(wait)));
}

bool TokenBucket::full(double now) const {
  return tokens_ + (now - at_) * rate_.perSecond >= rate_.burst;
}

RateLimits::RateLimits(std::array<Rate, kLimits> rates, Clock clock, std::size_t maxAddresses)
    : rates_(rates),
      clock_(std::move(clock)),
      maxPerShard_(std::max<std::size_t>(1, maxAddresses / 16)) {}

std::array<Rate, kLimits> RateLimits::defaults() {
  // In the order of Limit, whose value is the index into this array.
  return {Rate{10, 10.0 / 3600}, Rate{120, 20}, Rate{30, 0.5}, Rate{20, 1.0 / 60}};
}

int RateLimits::take(Limit kind, std::string_view address) { return use(kind, address, true); }
int RateLimits::check(Limit kind, std::string_view address) { return use(kind, address, false); }

int RateLimits::use(Limit kind, std::string_view address, bool takeIt) {
  const Rate& rate = rates_[static_cast<std::size_t>(kind)];
  if (rate.burst <= 0) return 0;
  std::string name = std::to_string(static_cast<int>(kind)) + " " + std::string(address);
  Shard& shard = shards_[std::hash<std::string>{}(name) % shards_.size()];
  double now = clock_();
  std::lock_guard hold(shard.lock);
  auto it = shard.buckets.find(name);
  if (it == shard.buckets.end()) {
    if (!takeIt) return 0;  // an address never seen has a full bucket
    if (shard.buckets.size() >= maxPerShard_) {
      std::erase_if(shard.buckets, [now](const auto& e) { return e.second.full(now); });
      // Still full of busy addresses: forget them all rather than grow.
      if (shard.buckets.size() >= maxPerShard_) shard.buckets.clear();
    }
    it = shard.buckets.emplace(name, TokenBucket(rate, now)).first;
  }
  if (takeIt) return it->second.take(now);
  // Asks a copy, so that the real bucket keeps its token.
  TokenBucket probe = it->second;
  return probe.take(now);
}

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace site
