// Reads a ZIP archive back for the tests: every entry's names, header fields
// and inflated content, from the central directory and the local headers.
// Throws std::runtime_error on anything it does not understand.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Time, date and extra length are kept from both headers, so that a test can compare the two
// copies.
struct ZipRecord {
  std::string name;
  std::string content;
  unsigned method = 0;
  unsigned dosTime = 0, dosDate = 0;          // central directory
  unsigned localTime = 0, localDate = 0;      // local header
  unsigned centralExtra = 0, localExtra = 0;  // extra field lengths
};

// Reads `n` bytes, at most 4, lowest byte first: 50 4b 05 06 gives 0x06054b50.
inline unsigned le(std::string_view b, size_t at, int n) {
  if (at + n > b.size()) throw std::runtime_error("zip: read past the end");
  unsigned v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

inline std::string inflateRaw(std::string_view data, size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // The negative window size tells zlib to expect bare deflate data, which is how ZIP stores it,
  // without zlib's header and checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("zip: inflateInit");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  // Released before the check, so that the throw does not leak zlib's state. Data longer than
  // `size` never reaches Z_STREAM_END, and shorter data fails on total_out.
  inflateEnd(&z);
  if (rc != Z_STREAM_END || z.total_out != size) throw std::runtime_error("zip: inflate");
  return out;
}

inline std::vector<ZipRecord> readZip(std::string_view b) {
  // Input too short for an end record gives an empty list, not an exception.
  if (b.size() < 22) return {};
  // The end record is taken to be the last 22 bytes, so an archive with a trailing comment is
  // refused.
  size_t end = b.size() - 22;
  if (le(b, end, 4) != 0x06054b50) throw std::runtime_error("zip: no end record");
  unsigned count = le(b, end + 10, 2);
  size_t at = le(b, end + 16, 4);
  std::vector<ZipRecord> out;
  for (unsigned i = 0; i < count; ++i) {
    if (le(b, at, 4) != 0x02014b50) throw std::runtime_error("zip: bad central entry");
    ZipRecord r;
    r.method = le(b, at + 10, 2);
    r.dosTime = le(b, at + 12, 2);
    r.dosDate = le(b, at + 14, 2);
    // Both sizes come from the central directory, as a local header may leave them zero.
    size_t packed = le(b, at + 20, 4), size = le(b, at + 24, 4);
    unsigned nameLen = le(b, at + 28, 2), comment = le(b, at + 32, 2);
    r.centralExtra = le(b, at + 30, 2);
    size_t local = le(b, at + 42, 4);
    r.name = std::string(b.substr(at + 46, nameLen));
    // Steps to the next central entry: with a 5-byte name and nothing else, 46 + 5 = 51 bytes on.
    at += 46 + nameLen + r.centralExtra + comment;
    if (le(b, local, 4) != 0x04034b50) throw std::runtime_error("zip: bad local header");
    r.localTime = le(b, local + 10, 2);
    r.localDate = le(b, local + 12, 2);
    unsigned localName = le(b, local + 26, 2);
    r.localExtra = le(b, local + 28, 2);
    // The local header's own lengths are used, since its extra field can differ from the central
    // one.
    size_t data = local + 30 + localName + r.localExtra;
    // Method 8 is deflate; content under any other method is returned as it is stored.
    r.content = r.method == 8 ? inflateRaw(b.substr(data, packed), size)
                              : std::string(b.substr(data, packed));
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace test
