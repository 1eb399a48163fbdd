/*
 * Makes identifiers and keys, hashes keys under the site's secret, and loads or creates that
 * secret. loadSecret yields the text a Keyring is built with; hash turns a key into what the store
 * keeps, and matches repeats that hash to test a key sent later. Stored hashes are therefore bound
 * to the secret: with another secret, no key given out before matches.
 */
#include "makersite/keys.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>
#include <system_error>

#include "common/files.h"
#include "platform/platform.h"

namespace site {
namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

bool isForm(std::string_view text, std::size_t lo, std::size_t hi) {
  if (text.size() < lo || text.size() > hi) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Writes the high half of each byte first, so 0xaf becomes "af".
std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Bytes of 252 and above are drawn again, so that each of the 36 characters
// comes out equally often (252 = 7 * 36).
std::string randomText(std::size_t length) {
  std::string out;
  while (out.size() < length) {
    std::array<unsigned char, 64> bytes;
    if (!platform::randomBytes(bytes.data(), bytes.size()))
      throw std::runtime_error("the system's random source failed");
    // Byte 251 gives 251 % 36 = 35, the last character. Byte 255 would give 3 and favour the
    // fourth one, so it is skipped. Bytes left over once the text is long enough are dropped.
    for (unsigned char b : bytes)
      if (b < 252 && out.size() < length) out += kAlphabet[b % 36];
  }
  return out;
}

}  // namespace

bool isId(std::string_view text) { return isForm(text, 8, 16); }
bool isKey(std::string_view text) { return isForm(text, 10, 40); }

// Both lengths must stay within what isId and isKey accept, since boardRoute refuses an identifier
// that fails isId.
std::string newId() { return randomText(12); }
std::string newKey() { return randomText(32); }

std::string Keyring::hash(std::string_view key) const {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(key.data()), key.size(), out, &n);
  return hex(out, n);
}

bool Keyring::matches(std::string_view key, std::string_view stored) const {
  std::string mine = hash(key);
  // An absent board is compared against a text of the same length, so that
  // an unknown identifier costs what a wrong key costs.
  std::string other =
      stored.size() == mine.size() ? std::string(stored) : std::string(mine.size(), 'x');
  // Both texts have the length of mine here, so the comparison stays in bounds whatever the store
  // returned.
  bool same = CRYPTO_memcmp(mine.data(), other.data(), mine.size()) == 0;
  // The length is tested again because other may be the filler and not the stored text.
  return same && stored.size() == mine.size();
}

std::expected<std::string, std::string> loadSecret(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    // The file is claimed empty and closed to others before the secret goes
    // in, so that it is never readable by anyone else, not even for a moment.
    if (auto err = common::claimFile(path))
      return std::unexpected("cannot make the secret file " + path.string() + ": " + err.message());
    // Owner access only, set while the file is still empty.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ec);
    std::array<unsigned char, 32> bytes;
    if (ec || !platform::randomBytes(bytes.data(), bytes.size())) {
      // An empty file left behind would be found at the next start and fail the length test,
      // instead of a new secret being made.
      fs::remove(path, ec);
      return std::unexpected("cannot make the secret file " + path.string());
    }
    std::string text = hex(bytes.data(), bytes.size()) + "\n";
    if (auto err = platform::writeFile(path, text, false)) {
      fs::remove(path, ec);
      return std::unexpected("cannot write the secret file " + path.string() + ": " +
                             err.message());
    }
  }
  // A file made just now passes through the same tests as an old one.
  auto perms = fs::status(path, ec).permissions();
  if (ec) return std::unexpected("cannot read the secret file " + path.string());
  if ((perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
    return std::unexpected("the secret file " + path.string() +
                           " can be read by others; make it mode 0600");
  auto text = common::readFile(path);
  if (!text) return std::unexpected("cannot read the secret file " + path.string());
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  // A generated secret has 64 characters once its line end is cut. It is used as text and not
  // turned back into bytes.
  if (text->size() < 32)
    return std::unexpected("the secret file " + path.string() + " holds less than 32 characters");
  return *text;
}

}  // namespace site
