/*
 * Pins down the text forms of ids and keys, the keyed hash under which keys are stored, and the
 * file that holds the hashing secret. The first two tests tie checking to drawing: what newId and
 * newKey produce must pass isId and isKey. A Keyring is built from a secret, its hash result is
 * what a board stores, and matches later compares a presented key with that stored text. The last
 * tests run loadSecret on a temporary folder, where the first call creates the file and later
 * calls must read the same secret back.
 */
#include "makersite/keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "temp_folder.h"

namespace site {
namespace {

// Both forms take lower-case letters and digits only and differ in length: 8 to 16 for an id, 10
// to 40 for a key. A text of 10 to 16 characters is therefore both, and the form alone cannot tell
// which was meant. The Hebrew case has a fitting byte length, so it is the characters that refuse
// it.
TEST(Keys, FormsOfIdentifiersAndKeys) {
  struct Case {
    std::string text;
    bool id, key;
  } cases[] = {
      {"abcdefgh", true, false},           // 8: the shortest id, too short for a key
      {"abcdefg", false, false},           // 7
      {"a1b2c3d4e5f6g7h8", true, true},    // 16
      {"a1b2c3d4e5f6g7h8x", false, true},  // 17: too long for an id
      {"abcdefghij", true, true},          // 10
      {"abcdefghi", true, false},          // 9
      {std::string(40, 'k'), false, true},
      {std::string(41, 'k'), false, false},
      {"ABCDEFGHIJ", false, false},  // capitals
      {"abcdefgh..", false, false},
      {"abcd efghij", false, false},
      {"abcdefgh-ij", false, false},
      {"", false, false},
      {"\xd7\x90\xd7\x91\xd7\x92\xd7\x93\xd7\x94", false, false},  // Hebrew letters, 10 bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isId(c.text), c.id) << c.text;
    EXPECT_EQ(isKey(c.text), c.key) << c.text;
  }
}

TEST(Keys, NewOnesHaveTheFormsAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    std::string id = newId(), key = newKey();
    EXPECT_TRUE(isId(id)) << id;
    EXPECT_TRUE(isKey(key)) << key;
    EXPECT_EQ(key.size(), 32u);
    // Ids and keys go into one set, so a repeat of either kind makes insert return false.
    EXPECT_TRUE(seen.insert(id).second);
    EXPECT_TRUE(seen.insert(key).second);
  }
  // Every character of the alphabet turns up: none is left out by the draw.
  std::set<char> chars;
  for (const auto& s : seen) chars.insert(s.begin(), s.end());
  // 26 letters and 10 digits. The 500 keys alone give 16000 characters, so one missing by chance
  // is out of the question.
  EXPECT_EQ(chars.size(), 36u);
}

TEST(Keys, TheHashIsHMACSHA256UnderTheSecret) {
  // RFC 4231, test case 2: key "Jefe", data "what do ya want for nothing?".
  Keyring jefe("Jefe");
  EXPECT_EQ(jefe.hash("what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // The same key hashes differently under another secret, so stored hashes are lost if the secret
  // changes.
  Keyring a("secret-a"), b("secret-b");
  EXPECT_NE(a.hash("abcdefghij"), b.hash("abcdefghij"));
  EXPECT_NE(a.hash("abcdefghij"), a.hash("abcdefghik"));
}

// Each refusal changes one side only: the key's last character, its case, or the length or content
// of the stored hash. An empty stored text must fail rather than match.
TEST(Keys, MatchesOnlyTheKeyThatMadeTheHash) {
  Keyring ring("0123456789abcdef0123456789abcdef");
  std::string key = "k2m9x0q1w8e7r6t5";
  std::string stored = ring.hash(key);
  struct Case {
    std::string key, stored;
    bool match;
  } cases[] = {
      {key, stored, true},
      {"k2m9x0q1w8e7r6t4", stored, false},
      {"K2M9X0Q1W8E7R6T5", stored, false},
      {"", stored, false},
      {key, "", false},                    // no such board
      {key, stored.substr(0, 63), false},  // a stored text cut short
      {key, stored + "0", false},
      {key, std::string(64, 'x'), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ring.matches(c.key, c.stored), c.match) << c.key << " / " << c.stored;
}

class Secret : public TempFolder {};

TEST_F(Secret, MadeAtFirstStartReadAgainAfterwards) {
  auto path = dir / "site.secret";
  auto first = loadSecret(path);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), 64u);
  auto perms = std::filesystem::status(path).permissions();
  // The mask keeps just the nine read, write and execute bits, so owner read and write must be the
  // only ones set.
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto again = loadSecret(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  // Another path gets its own secret, which shows that the value is drawn and not fixed.
  EXPECT_NE(*loadSecret(dir / "other.secret"), *first);
}

TEST_F(Secret, RefusesOneOthersCanReadOrOneTooShort) {
  auto open = dir / "open.secret";
  // 64 characters are long enough, so the group's read bit is the only reason left to refuse this
  // file.
  std::ofstream(open) << std::string(64, 'a') << "\n";
  std::filesystem::permissions(open, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  auto r = loadSecret(open);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("read by others"), std::string::npos);

  auto shortOne = dir / "short.secret";
  std::ofstream(shortOne) << "abc\n";
  std::filesystem::permissions(
      shortOne, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Here the permissions are right and the length is wrong, so the error must speak of the length.
  r = loadSecret(shortOne);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("less than 32"), std::string::npos);

  // The secret's folder is not created on the way: a missing one is an error.
  EXPECT_FALSE(loadSecret(dir / "no-such-folder" / "x.secret"));
}

}  // namespace
}  // namespace site
