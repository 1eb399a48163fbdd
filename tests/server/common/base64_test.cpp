// Standard base64 both ways.
#include "common/base64.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Base64, RoundTripsAndRefusesBrokenText) {
  using namespace std::literals;
  // The sv suffix carries the length, so the raw text ending in a zero byte keeps all three bytes.
  struct {
    std::string_view raw;
    std::string_view encoded;
  } cases[] = {{""sv, ""sv},        {"f"sv, "Zg=="sv},        {"fo"sv, "Zm8="sv},
               {"foo"sv, "Zm9v"sv}, {"foob"sv, "Zm9vYg=="sv}, {"\xff\xfe\x00"sv, "//4A"sv}};
  for (const auto& c : cases) {
    EXPECT_EQ(common::base64Encode(c.raw), c.encoded);
    EXPECT_EQ(common::base64Decode(c.encoded).value(), c.raw);
  }
  // Length, padding and alphabet are all strict: padding may not be left out, stand first, or be
  // followed by more text.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg="})
    EXPECT_FALSE(common::base64Decode(bad)) << bad;
}

}  // namespace
