/*
 * Turns bytes into padded base64 text and back, three bytes to four characters at a time. Encoding
 * reads kAlphabet directly; decoding uses a reverse table built from it at compile time, so the
 * two directions cannot drift apart. Text that decoding rejects yields nothing at all, not the
 * part decoded so far.
 */
#include "common/base64.h"

#include <array>

namespace common {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte in the alphabet, -1 for every other byte.
constexpr auto kSextets = [] {
  std::array<signed char, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}();

int sextet(char c) { return kSextets[static_cast<unsigned char>(c)]; }

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                 (unsigned char)bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left over: "M" becomes "TQ==" and "Ma" becomes "TWE=". The missing low
  // bits count as zero.
  if (size_t rest = bytes.size() - i) {
    unsigned v = (unsigned char)bytes[i] << 16;
    if (rest == 2) v |= (unsigned char)bytes[i + 1] << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4) return std::nullopt;
  // Written in place: pictures of megabytes pass through here.
  std::string out(text.size() / 4 * 3, '\0');
  size_t n = 0;
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int a = sextet(text[i]), b = sextet(text[i + 1]);
    // Padding is marked -2 and counts only in the last group; elsewhere '=' is -1 like any foreign
    // byte. The check below also refuses '=' followed by a character.
    int c = text[i + 2] == '=' && last ? -2 : sextet(text[i + 2]);
    int d = text[i + 3] == '=' && last ? -2 : sextet(text[i + 3]);
    if (a < 0 || b < 0 || c == -1 || d == -1 || (c == -2 && d != -2)) return std::nullopt;
    unsigned v = a << 18 | b << 12 | (c < 0 ? 0 : c) << 6 | (d < 0 ? 0 : d);
    out[n++] = static_cast<char>(v >> 16);
    if (c >= 0) out[n++] = static_cast<char>((v >> 8) & 255);
    if (d >= 0) out[n++] = static_cast<char>(v & 255);
  }
  out.resize(n);
  return out;
}

}  // namespace common
