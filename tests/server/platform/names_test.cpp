// The names Windows gives to devices, on every system.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// Case is ignored and only the part before the first dot counts, less its trailing spaces: "PRN
// .csv" is PRN, but " CON" is no device. COM takes a single digit, and a superscript one (C2 B9)
// counts as a digit.
TEST(DeviceName, Cases) {
  struct {
    const char* name;
    bool device;
  } cases[] = {
      {"CON", true},        {"con", true},         {"Con.nelka", true},    {"AUX.txt", true},
      {"NUL.tar.gz", true}, {"PRN  .csv", true},   {"COM1", true},         {"com9.csv", true},
      {"LPT0", true},       {"COM\xC2\xB9", true}, {"CONIN$", true},       {"conout$.x", true},
      {"COM10", false},     {"COMA", false},       {"CONSOLE", false},     {"CON (2).nelka", false},
      {" CON", false},      {"xCON", false},       {"COM\xC2\xB4", false}, {"", false},
      {".nelka", false},    {"לוח.nelka", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::isDeviceName(c.name), c.device) << c.name;
}

}  // namespace
