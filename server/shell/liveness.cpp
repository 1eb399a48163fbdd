/*
 * Tracks the last sign of life and the number of long operations under way, and ends the process
 * when both allow it. Request threads move these values while the watchdog reads them, so each has
 * its own lock.
 */
#include "shell/liveness.h"

#include <mutex>
#include <thread>

namespace shell {
namespace {

// Checked every 5 seconds, an idle process ends roughly 45 to 50 seconds after its last request.
constexpr auto kSilence = std::chrono::seconds(45);
constexpr auto kLookEvery = std::chrono::seconds(5);

std::mutex seenLock;
// Set when the process starts, so the first window has the same grace as any.
Clock::time_point lastSeen = Clock::now();

std::mutex busyLock;
int busyCount = 0;

}  // namespace

void seen() {
  auto now = Clock::now();
  std::lock_guard lock(seenLock);
  lastSeen = now;
}

void setBusy(int delta) {
  std::lock_guard lock(busyLock);
  busyCount += delta;
}

bool busy() {
  std::lock_guard lock(busyLock);
  return busyCount > 0;
}

bool silentTooLong(Clock::time_point now) {
  Clock::duration elapsed;
  {
    std::lock_guard lock(seenLock);
    elapsed = now - lastSeen;
  }
  return elapsed > kSilence && !busy();
}

void watchWindows(const std::function<void()>& quit) {
  for (;;) {
    std::this_thread::sleep_for(kLookEvery);
    if (silentTooLong(Clock::now())) quit();
  }
}

}  // namespace shell
