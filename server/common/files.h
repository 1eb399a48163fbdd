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

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// The content of a file that holds one JSON value, written compactly (white
// space between tokens dropped, every token exactly as stored); nothing when
// the file cannot be read or is not valid JSON as a whole (see isJSON).
std::optional<std::string> readJSONFile(const std::filesystem::path& path);

}  // namespace common
