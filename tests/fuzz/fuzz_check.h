// What the fuzz targets share: a property check that stops the run with the
// broken property's text (libFuzzer then keeps the input that broke it), and
// a UTF-8 reading of their own, written apart from the server's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <source_location>
#include <string_view>

namespace fuzz {

inline void require(bool holds, const char* property,
                    std::source_location at = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "%s:%u: property broken: %s\n", at.file_name(),
               static_cast<unsigned>(at.line()), property);
  std::abort();
}

// The number of code points of a well-formed UTF-8 text (shortest forms only,
// no surrogates, nothing above U+10FFFF), or nothing when it is not one.
inline std::optional<std::size_t> codePoints(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t n;
    char32_t cp;
    if (lead < 0x80) {
      n = 1, cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      n = 2, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      n = 3, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      n = 4, cp = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + n > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += n;
  }
  return count;
}

inline bool validUTF8(std::string_view text) { return codePoints(text).has_value(); }

}  // namespace fuzz
