#include "service/saved.h"

#include <cstdint>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "service/messages.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/windows.h"

namespace service {
namespace fs = std::filesystem;

namespace {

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

std::string pathReply(const fs::path& path) {
  return common::dumpJSON({{"path", platform::utf8(path)}});
}

// Claims a new file for the name and writes the bytes into it.
std::expected<fs::path, std::string> saveNew(std::string_view name, std::string_view extension,
                                             std::string_view bytes) {
  auto path = freePath(shell::outputDir(), safeName(name, shell::app().appTitle), extension);
  if (!path || !common::writeFileNew(*path, bytes, false)) return fail(messages::kSaveFailed);
  return path;
}

}  // namespace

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

APIResult backupFileRoute(Request& req) {
  std::string name;
  common::RawJSON data;
  if (auto read = readJSON(req, {{"name", &name}, {"data", &data}}); !read)
    return std::unexpected(read.error());
  auto path = saveNew(name, shell::app().boardExt, data.text);
  if (!path) return std::unexpected(path.error());
  shell::selectInFolder(*path);
  return pathReply(*path);
}

APIResult csvRoute(Request& req) {
  std::string name, text;
  if (auto read = readJSON(req, {{"name", &name}, {"text", &text}}); !read)
    return std::unexpected(read.error());
  auto path = saveNew(name, ".csv", "\xEF\xBB\xBF" + text);
  if (!path) return std::unexpected(path.error());
  shell::openFile(*path);
  return pathReply(*path);
}

}  // namespace service
