// Writing the program's files so that a crash or a power cut never leaves
// half a file behind, and reading them back.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace common {

// Replaces the file at path whole: creates its folder with all missing
// parents, writes the bytes to path + ".tmp", flushes that to the disk, moves
// it over path and flushes the folder. A reader of path sees the old file or
// the new one, never a mixture, even after a power cut. On failure returns the
// system's text for the failed step, the temporary file is removed and path is
// as it was. Two calls for the same path must not overlap: callers hold the
// lock that guards the file.
std::expected<void, std::string> writeFileSafe(const std::filesystem::path& path,
                                               std::string_view bytes);

// Writes a file that must not exist yet (a fresh media name) or that the
// caller owns already (a name claimed by freePath), flushes it to the disk and
// flushes its folder. With `exclusive` an existing file fails without being
// touched. On any other failure the file is removed and the system's text is
// returned.
std::expected<void, std::string> writeFileNew(const std::filesystem::path& path,
                                              std::string_view bytes, bool exclusive);

// Creates an empty file at path, exclusively: fails with
// std::errc::file_exists when anything is there already, so that two callers
// can never claim the same name. On failure returns the system's error.
std::error_code claimFile(const std::filesystem::path& path);

// A name from the page made fit for a file name (without extension): runs of
// < > : " / \ | ? * and control characters become one space, white space is
// trimmed and shrunk to single spaces, dots and spaces at the end go, and at
// most 60 code points remain. An empty result gives fallback.
std::string safeName(std::string_view name, std::string_view fallback);

// Claims a new file in folder for base + extension, or when that is taken for
// "base (2)extension", "base (3)extension" and so on: the first free name is
// created as an empty file, exclusively, so that two saves at the same moment
// never get the same file and no file is ever replaced. A name Windows gives
// to a device (CON, NUL, COM1, AUX.txt) counts as taken on every system; for
// a base such as "AUX.txt" the number follows the device name instead
// ("AUX (2).txt"), since no number at its end makes it a file name. The
// caller writes the content over it. Fails with the system's text when a
// name can be neither created nor found to exist.
std::expected<std::filesystem::path, std::string> freePath(const std::filesystem::path& folder,
                                                           std::string_view base,
                                                           std::string_view extension);

// A file this program has just claimed (freePath, claimFile): removed when
// the holder goes out of scope, however it leaves (an early return, an
// exception), unless keep() was called once the file was complete.
class ClaimedFile {
 public:
  explicit ClaimedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~ClaimedFile();
  ClaimedFile(const ClaimedFile&) = delete;
  ClaimedFile& operator=(const ClaimedFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// The content of a file that holds one JSON value, written compactly (white
// space between tokens dropped, every token exactly as stored); nothing when
// the file cannot be read or is not valid JSON as a whole (see isJSON).
std::optional<std::string> readJSONFile(const std::filesystem::path& path);

}  // namespace common
