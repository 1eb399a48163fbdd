// When the watchdog may end the process.
#include "shell/liveness.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// The limit lies between 44999 and 45001 ms of silence, and any work in progress holds it off,
// however long the silence.
TEST(Liveness, SilenceAndBusy) {
  shell::seen();
  auto now = shell::Clock::now();
  struct {
    std::chrono::milliseconds later;
    int busy;
    bool quits;
  } cases[] = {
      {0ms, 0, false},     {44999ms, 0, false}, {45001ms, 0, true},  {90000ms, 0, true},
      {90000ms, 1, false}, {90000ms, 2, false}, {45001ms, 1, false},
  };
  for (const auto& c : cases) {
    shell::setBusy(c.busy);
    EXPECT_EQ(shell::silentTooLong(now + c.later), c.quits)
        << c.later.count() << " ms, busy " << c.busy;
    // setBusy adds to a shared count, so each row takes back what it added; otherwise later rows
    // would start out busy.
    shell::setBusy(-c.busy);
  }
  EXPECT_FALSE(shell::busy());
}

TEST(Liveness, BusyCountsNestedWork) {
  shell::setBusy(+1);
  shell::setBusy(+1);
  shell::setBusy(-1);
  EXPECT_TRUE(shell::busy()) << "one of two PDFs still being made";
  shell::setBusy(-1);
  EXPECT_FALSE(shell::busy());
}

TEST(Liveness, BusyMarkHoldsUntilItsScopeEndsHoweverItEnds) {
  try {
    shell::BusyMark outer;
    {
      shell::BusyMark inner;
      EXPECT_TRUE(shell::busy());
    }
    EXPECT_TRUE(shell::busy()) << "the outer mark still holds";
    // Leaving by exception runs the outer mark's destructor, which must lower the count; a mark
    // left behind would keep the watchdog from ever ending the process.
    throw std::runtime_error("export failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(shell::busy());
}

TEST(Liveness, ASignOfLifeRestartsTheSilence) {
  shell::seen();
  // The moment is passed in as an argument, so 46 seconds of silence need no waiting.
  auto later = shell::Clock::now() + 46s;
  EXPECT_TRUE(shell::silentTooLong(later));
  shell::seen();
  EXPECT_FALSE(shell::silentTooLong(shell::Clock::now() + 44s));
}

}  // namespace
