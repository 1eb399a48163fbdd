#include "shell/token.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace shell {
namespace {

std::string randomHex(std::size_t bytes) {
  unsigned char buf[32];
  if (bytes > sizeof buf || !platform::randomBytes(buf, bytes)) {
    // Without a random source no token can guard the service: stop rather
    // than serve with a guessable one.
    std::fputs("no random source\n", stderr);
    std::_Exit(1);
  }
  return hex(buf, bytes);
}

}  // namespace

std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string newToken() { return randomHex(24); }
std::string newID() { return randomHex(10); }

const std::string& token() {
  static const std::string value = newToken();
  return value;
}

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  // Read through a volatile so the loop cannot be cut short by the compiler.
  volatile unsigned char result = diff;
  return result == 0;
}

}  // namespace shell
