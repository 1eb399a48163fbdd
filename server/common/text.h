// Small rules about texts that several layers share.
#pragma once

#include <string_view>
#include <utility>

namespace common {

// Whether two names are the same without regard to ASCII letter case: how
// header names and the member names of every JSON the program reads match.
bool sameName(std::string_view a, std::string_view b);

// The code point that starts at text[i] and its length in bytes; a byte that
// does not start a valid UTF-8 sequence counts as U+FFFD of length one.
std::pair<char32_t, std::size_t> decodeUTF8(std::string_view text, std::size_t i);

}  // namespace common
