// A ZIP archive made in memory, every entry compressed with deflate.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace outputs {

struct ZipEntry {
  std::string_view name;
  std::string_view bytes;
};

// The archive of the entries in the order given, each compressed with
// deflate (level 6), with no modification time (its DOS date and time are
// both zero) and no extra fields; or the archive writer's error. Thread-safe:
// each call has its own writer.
std::expected<std::string, std::string> zipArchive(std::span<const ZipEntry> entries);

}  // namespace outputs
