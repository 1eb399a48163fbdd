// Rate limits per client address: one token bucket for each kind of request
// and address. A bucket holds at most `burst` tokens and gains `perSecond`
// tokens a second; a request takes one, and finds none when the address has
// been too busy.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace site {

struct Rate {
  double burst = 0;      // tokens a full bucket holds; 0 turns the limit off
  double perSecond = 0;  // tokens gained each second
};

// Reads "N/S" (N requests every S seconds, N at once at most) or "off";
// nothing when the text is neither.
std::optional<Rate> parseRate(std::string_view text);

class TokenBucket {
 public:
  TokenBucket(Rate rate, double now) : rate_(rate), tokens_(rate.burst), at_(now) {}
  // Takes a token at time `now` (seconds): 0 when one was there, else the
  // whole seconds until one will be (at least 1).
  int take(double now);
  // Whether the bucket would be full at `now`: it then holds no memory of
  // the address and can be forgotten.
  bool full(double now) const;

 private:
  void refill(double now);
  Rate rate_;
  double tokens_;
  double at_;
};

enum class Limit { create, get, put, failedKey };
inline constexpr std::size_t kLimits = 4;

// The buckets of every address, for each kind of request. Safe to use from
// many threads. Memory stays bounded: beyond maxAddresses addresses the
// buckets that are full again are forgotten.
class RateLimits {
 public:
  using Clock = std::function<double()>;  // seconds, never going back
  RateLimits(std::array<Rate, kLimits> rates, Clock clock, std::size_t maxAddresses = 200000);

  // Takes a token of the kind for the address: 0 when the request may go on,
  // else the seconds to send in Retry-After.
  int take(Limit kind, std::string_view address);
  // Whether a token of the kind is there, without taking it: 0 or the
  // seconds to wait, as take.
  int check(Limit kind, std::string_view address);

  // The default rates: 10 new boards an hour, 20 gets a second (120 at
  // once), a put every 2 seconds (30 at once), 20 wrong keys then one a
  // minute.
  static std::array<Rate, kLimits> defaults();

 private:
  struct Shard {
    std::mutex lock;
    std::unordered_map<std::string, TokenBucket> buckets;
  };
  int use(Limit kind, std::string_view address, bool takeIt);

  std::array<Rate, kLimits> rates_;
  Clock clock_;
  std::size_t maxPerShard_;
  std::array<Shard, 16> shards_;
};

// The clock the server uses: seconds of a steady clock.
double steadySeconds();

}  // namespace site
