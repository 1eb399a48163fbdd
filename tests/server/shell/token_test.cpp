// The page token, fresh identifiers and the secret comparison.
#include "shell/token.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// Two hex digits stand for a byte, so the token carries 24 bytes and an identifier 10. The row
// 0x00, 0x0f checks that leading zeros are kept; without them the lengths would vary.
TEST(Token, TokenAndIDs) {
  const std::regex token("^[0-9a-f]{48}$");
  const std::regex id("^[0-9a-f]{20}$");
  EXPECT_TRUE(std::regex_match(shell::token(), token));
  EXPECT_EQ(shell::token(), shell::token()) << "one token per process";
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    std::string x = shell::newID();
    EXPECT_TRUE(std::regex_match(x, id)) << x;
    ids.insert(x);
  }
  EXPECT_EQ(ids.size(), 1000u);
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(shell::hex(bytes, 4), "000fa5ff");
}

TEST(Token, SameSecret) {
  EXPECT_TRUE(shell::sameSecret("abc", "abc"));
  EXPECT_TRUE(shell::sameSecret("", ""));
  EXPECT_FALSE(shell::sameSecret("abc", "abd"));
  EXPECT_FALSE(shell::sameSecret("abc", "ab"));
  EXPECT_FALSE(shell::sameSecret("ab", "abc"));
  EXPECT_FALSE(shell::sameSecret("", "a"));
  // The explicit length 3 keeps the NUL inside the view. A comparison that stopped there would see
  // "a" twice and call them equal.
  EXPECT_FALSE(shell::sameSecret(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

}  // namespace
