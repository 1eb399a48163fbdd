/*
 * Compares names and decodes UTF-8 on unsigned bytes, so values above 0x7F compare and shift
 * without sign trouble.
 */
#include "common/text.h"

namespace common {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

std::pair<char32_t, std::size_t> decodeUTF8(std::string_view text, std::size_t i) {
  unsigned char c = text[i];
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return {0xFFFD, 1};
  if (n == 1) return {c, 1};
  // The mask keeps the lead byte's payload bits: for E2 82 AC, n is 3, 0x0F leaves 2, and two
  // rounds give 0x20AC.
  char32_t cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char next = text[i + k];
    if ((next >> 6) != 2) return {0xFFFD, 1};
    cp = (cp << 6) | (next & 0x3F);
  }
  return {cp, n};
}

}  // namespace common
