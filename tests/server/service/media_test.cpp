// The media store's rules: which names may name a media file, and the types.
#include "service/media.h"

#include <gtest/gtest.h>

namespace {

// Rows of 5, 6, 40 and 41 characters fix both ends of the stem's length. The name is judged as it
// stands, without percent decoding: "abcdef%2Epng" would otherwise pass as abcdef.png. The row
// ending in a newline catches a pattern whose end mark tolerates one.
TEST(MediaName, Pattern) {
  struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"0123456789abcdef0123.png", true},
      {"abcdef.jpg", true},
      {"abcdef.webp", true},
      {"abcdef.gif", true},
      {"abcdef.pdf", true},
      {"0123456789012345678901234567890123456789.pdf", true},    // 40
      {"01234567890123456789012345678901234567890.pdf", false},  // 41
      {"abcde.png", false},                                      // 5
      {"ABCDEF.png", false},
      {"abcdef.PNG", false},
      {"abcdef.jpeg", false},
      {"abcdef.svg", false},
      {"abcdef.png.png", false},
      {"../abcdef.png", false},
      {"dir/abcdef.png", false},
      {"abc%2edef.png", false},
      {"abcdef%2Epng", false},
      {"abcdef.png\n", false},
      {"abc-def.png", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(service::isMediaName(c.name), c.ok) << c.name;
}

// An empty extension means the type is refused. Types are compared exactly, so "IMAGE/PNG" and
// "image/jpg" get none.
TEST(MediaTypes, ExactTypesBothWays) {
  struct {
    const char* type;
    const char* extension;
  } cases[] = {
      {"image/jpeg", ".jpg"}, {"image/png", ".png"},       {"image/webp", ".webp"},
      {"image/gif", ".gif"},  {"application/pdf", ".pdf"}, {"IMAGE/PNG", ""},
      {"image/svg+xml", ""},  {"image/jpg", ""},           {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service::mediaExtension(c.type), c.extension) << c.type;
    // Only accepted types have a way back; the stem "abcdef" makes the extension a full media
    // name.
    if (*c.extension) {
      EXPECT_EQ(service::mediaContentType(std::string("abcdef") + c.extension), c.type);
    }
  }
}

}  // namespace
