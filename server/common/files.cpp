#include "common/files.h"

#include <simdjson.h>

#include <cstdint>
#include <fstream>

#include "common/json.h"
#include "common/text.h"
#include "platform/platform.h"

namespace common {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> failure(const fs::path& path, const std::error_code& ec) {
  return std::unexpected(platform::utf8(path) + ": " + ec.message());
}

constexpr size_t kNameLimit = 60;

bool isForbidden(unsigned char c) {
  return c < 0x20 ||
         std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// White space in the Unicode sense, the no-break space included.
bool isSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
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

std::string safeName(std::string_view name, std::string_view fallback) {
  std::string cleaned;
  for (size_t i = 0; i < name.size(); ++i) {
    if (!isForbidden(name[i])) {
      cleaned += name[i];
    } else if (i == 0 || !isForbidden(name[i - 1])) {
      cleaned += ' ';
    }
  }
  // Split at runs of white space and join the words with single spaces, which
  // also trims both ends.
  std::string joined;
  size_t count = 0;  // code points in joined
  bool gap = false;
  for (size_t i = 0; i < cleaned.size();) {
    auto [cp, n] = common::decodeUTF8(cleaned, i);
    if (isSpace(cp)) {
      gap = !joined.empty();
    } else {
      if (gap) {
        joined += ' ';
        ++count;
        gap = false;
      }
      joined.append(cleaned, i, n);
      ++count;
    }
    i += n;
  }
  while (!joined.empty() && (joined.back() == '.' || joined.back() == ' ')) {
    joined.pop_back();
    --count;
  }
  // Nothing is trimmed after the cut: the name always has an extension after
  // it, so a space or dot the cut leaves at its end is harmless.
  if (count > kNameLimit) {
    size_t end = 0;
    for (size_t k = 0; k < kNameLimit; ++k) end += common::decodeUTF8(joined, end).second;
    joined.resize(end);
  }
  return joined.empty() ? std::string(fallback) : joined;
}

std::expected<fs::path, std::string> freePath(const fs::path& folder, std::string_view base,
                                              std::string_view extension) {
  // The number goes at the end of the base, or, when the base starts with a
  // device name and a dot ("AUX.txt"), right after that device name, since
  // Windows would take every "AUX.txt (n)" for the device too.
  size_t split = platform::isDeviceName(base) ? base.find('.') : std::string_view::npos;
  if (split == std::string_view::npos) split = base.size();
  std::string name = std::string(base) + std::string(extension);
  for (std::uint64_t n = 2;; ++n) {
    fs::path candidate = folder / platform::pathOf(name);
    if (!platform::isDeviceName(name)) {
      std::error_code err = common::claimFile(candidate);
      if (!err) return candidate;
      if (err != std::errc::file_exists)
        return std::unexpected(platform::utf8(candidate) + ": " + err.message());
    }
    name = std::string(base.substr(0, split)) + " (" + std::to_string(n) + ")" +
           std::string(base.substr(split)) + std::string(extension);
  }
}

ClaimedFile::~ClaimedFile() {
  if (kept_) return;
  std::error_code ec;
  fs::remove(path_, ec);
}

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
