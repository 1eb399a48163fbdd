// The page token and the program's fresh random names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

// The page token: 48 lowercase hexadecimal digits made once per process from
// 24 random bytes. Never written to disk.
const std::string& token();

// 48 fresh hexadecimal digits; called once, for token().
std::string newToken();

// 20 fresh lowercase hexadecimal digits from 10 random bytes; names media
// files and print jobs.
std::string newID();

// Lowercase hexadecimal of the bytes, the high half of each byte first.
std::string hex(const unsigned char* bytes, std::size_t n);

// Compares two texts in time that does not depend on where they first differ;
// texts of different length never match.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace shell
