// Signs of life from the program's windows, and ending the process once they
// have fallen silent.
#pragma once

#include <chrono>
#include <functional>

namespace shell {

using Clock = std::chrono::steady_clock;

// Marks the program as seen now. Called for every request that passes the
// host guard. Takes seenLock around the one write.
void seen();

// Adds delta to the busy count; the program is busy while it is above zero.
// A long operation (making a PDF) wraps itself in +1 / -1.
void setBusy(int delta);
bool busy();

// Marks the program busy for as long as it lives, however the scope that
// holds it is left (an early return, an exception).
class BusyMark {
 public:
  BusyMark() { setBusy(+1); }
  ~BusyMark() { setBusy(-1); }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
};

// True when more than 45 seconds have passed since the last sign of life at
// `now` and the program is not busy. Never holds both locks at once.
bool silentTooLong(Clock::time_point now);

// The watchdog: every 5 seconds asks silentTooLong and runs quit when it says
// yes. Never returns.
[[noreturn]] void watchWindows(const std::function<void()>& quit);

}  // namespace shell
