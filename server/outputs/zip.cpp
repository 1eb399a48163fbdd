#include "outputs/zip.h"

#include <minizip/zip.h>

#include <climits>
#include <cstring>

namespace outputs {
namespace {

// The archive being written: the bytes and the place of the next write.
// minizip goes back to fill in each entry's sizes, so writes may land inside
// what was written already.
struct Buffer {
  std::string bytes;
  ZPOS64_T at = 0;
};

voidpf ZCALLBACK openBuffer(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readBuffer(voidpf, voidpf, void*, uLong) { return 0; }

uLong ZCALLBACK writeBuffer(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* b = static_cast<Buffer*>(stream);
  if (b->at + size > b->bytes.size()) b->bytes.resize(b->at + size);
  std::memcpy(b->bytes.data() + b->at, buf, size);
  b->at += size;
  return size;
}

ZPOS64_T ZCALLBACK tellBuffer(voidpf, voidpf stream) { return static_cast<Buffer*>(stream)->at; }

long ZCALLBACK seekBuffer(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* b = static_cast<Buffer*>(stream);
  ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? b->at
                  : origin == ZLIB_FILEFUNC_SEEK_END ? b->bytes.size()
                                                     : 0;
  if (base + offset > b->bytes.size()) return -1;
  b->at = base + offset;
  return 0;
}

int ZCALLBACK closeBuffer(voidpf, voidpf) { return 0; }
int ZCALLBACK errorBuffer(voidpf, voidpf) { return 0; }

std::unexpected<std::string> failure(std::string_view step, int code) {
  return std::unexpected("zip: " + std::string(step) + " failed (" + std::to_string(code) + ")");
}

// No modification time: minizip writes the date as day + 32 * (month + 1)
// + 512 * year, so month 0 would still give 32 ("1980 January 0"). Its
// fields are unsigned and the month wraps, so month UINT_MAX makes the date 0.
zip_fileinfo timeless() {
  zip_fileinfo info{};
  info.tmz_date.tm_mon = UINT_MAX;
  info.dosDate = 0;
  return info;
}

}  // namespace

std::expected<std::string, std::string> zipArchive(std::span<const ZipEntry> entries) {
  Buffer buffer;
  zlib_filefunc64_def io{openBuffer, readBuffer,  writeBuffer, tellBuffer,
                         seekBuffer, closeBuffer, errorBuffer, &buffer};
  zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
  if (!zip) return failure("open", 0);
  const zip_fileinfo info = timeless();
  for (const auto& e : entries) {
    std::string name(e.name);
    int rc = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, 6, 0);
    // zipWriteInFileInZip takes an unsigned int length; the entries here are
    // far below that, but a longer one is written in pieces all the same.
    std::string_view rest = e.bytes;
    while (rc == ZIP_OK && !rest.empty()) {
      unsigned piece = static_cast<unsigned>(std::min<size_t>(rest.size(), 1u << 30));
      rc = zipWriteInFileInZip(zip, rest.data(), piece);
      rest.remove_prefix(piece);
    }
    if (rc == ZIP_OK) rc = zipCloseFileInZip(zip);
    if (rc != ZIP_OK) {
      zipClose(zip, nullptr);
      return failure(name, rc);
    }
  }
  if (int rc = zipClose(zip, nullptr); rc != ZIP_OK) return failure("close", rc);
  return std::move(buffer.bytes);
}

}  // namespace outputs
