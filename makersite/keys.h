// Board identifiers and keys: their forms, making new ones, and the keyed
// hash under which a key is stored. A key is never kept or logged in the
// clear; only its HMAC-SHA256 under the site's secret reaches the store.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace site {

// An identifier is 8 to 16 lowercase ASCII letters or digits; a key 10 to 40.
// These are the forms the program checks before it sends anything.
bool isId(std::string_view text);
bool isKey(std::string_view text);

// A fresh identifier (12 characters) and key (32 characters), each character
// drawn evenly from a-z0-9 by the system's random source. Throws
// std::runtime_error when that source fails.
std::string newId();
std::string newKey();

// Hashes keys under the site's secret.
class Keyring {
 public:
  explicit Keyring(std::string secret) : secret_(std::move(secret)) {}
  // HMAC-SHA256 of the key, as 64 lowercase hexadecimal digits.
  std::string hash(std::string_view key) const;
  // Whether the key hashes to the stored text; the texts are compared in
  // constant time, so the time taken tells nothing of how much matched. An
  // empty stored text (no such board) matches nothing but costs the same.
  bool matches(std::string_view key, std::string_view stored) const;

 private:
  std::string secret_;
};

// The site's secret from the file at path. At first start (no file) it is
// made: 32 random bytes written as hexadecimal into a new file of mode 0600.
// Fails with a sentence for the operator when the file cannot be read or
// made, is shorter than 32 characters, or can be read by others than its
// owner.
std::expected<std::string, std::string> loadSecret(const std::filesystem::path& path);

}  // namespace site
