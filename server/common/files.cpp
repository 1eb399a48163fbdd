#include "common/files.h"

#include <simdjson.h>

#include <fstream>

#include "common/json.h"
#include "platform/platform.h"

namespace common {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> failure(const fs::path& path, const std::error_code& ec) {
  return std::unexpected(platform::utf8(path) + ": " + ec.message());
}

}  // namespace

std::expected<void, std::string> writeFileSafe(const fs::path& path, std::string_view bytes) {
  fs::path dir = path.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return failure(dir, ec);
  fs::path temp = path;
  temp += ".tmp";
  // The content must be on the disk before the rename makes it the file, or a
  // power cut could leave an empty file under the old name.
  if (auto err = platform::writeFile(temp, bytes, false)) return failure(temp, err);
  if (auto err = platform::replaceFile(temp, path)) {
    fs::remove(temp, ec);
    return failure(path, err);
  }
  // The rename itself lives in the folder; flushing it makes the new name
  // last. A failure here is not the save's: the file is complete either way.
  platform::syncFolder(dir.empty() ? fs::path(".") : dir);
  return {};
}

std::expected<void, std::string> writeFileNew(const fs::path& path, std::string_view bytes,
                                              bool exclusive) {
  if (auto err = platform::writeFile(path, bytes, exclusive)) return failure(path, err);
  platform::syncFolder(path.parent_path());
  return {};
}

std::error_code claimFile(const fs::path& path) { return platform::writeFile(path, "", true); }

std::optional<std::string> readFile(const fs::path& path) {
  // A folder opens like a file on some systems and reports an absurd size.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(text.data(), size);
  if (in.gcount() != size) return std::nullopt;
  return text;
}

std::optional<std::string> readJSONFile(const fs::path& path) {
  auto text = readFile(path);
  if (!text) return std::nullopt;
  if (!isJSON(*text)) return std::nullopt;
  // minify only drops the white space between tokens; the text of every value
  // stays exactly as stored.
  std::string out(text->size(), '\0');
  size_t length = 0;
  if (simdjson::minify(text->data(), text->size(), out.data(), length)) return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace common
