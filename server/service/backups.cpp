/*
 * Lists and reads the dated copies in the backup folder, and saves board and CSV files sent in a
 * request into the output folder. Both saving routes go through saveNew: safeName turns the wanted
 * name into a file name, freePath creates an empty file under the first free variant of it, and
 * the bytes are then written to that path. Only after a successful save is the file shown or
 * opened and its path sent back.
 */
#include "service/backups.h"

#include <algorithm>
#include <cstdint>
#include <regex>
#include <vector>

#include "platform/platform.h"
#include "service/files.h"
#include "service/json.h"
#include "shell/browser.h"
#include "shell/folders.h"
#include "shell/identity.h"

namespace service {
namespace fs = std::filesystem;

namespace {

constexpr size_t kNameLimit = 60;
constexpr std::string_view kNotFound = "לא נמצא";
constexpr std::string_view kSaveFailed = "השמירה לא הצליחה";
constexpr std::string_view kCopyPrefix = "data-";
constexpr std::string_view kCopySuffix = ".json";

// Tests a byte, not a character: the bytes of a multi-byte UTF-8 letter are all 0x80 or above, so
// such letters pass. The parameter is unsigned because as negative chars those bytes would count
// as below 0x20.
bool forbidden(unsigned char c) {
  return c < 0x20 ||
         std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// The code point that starts at text[i] and its length in bytes; a byte that
// does not start a valid UTF-8 sequence counts as one character of its own.
std::pair<char32_t, size_t> decode(std::string_view text, size_t i) {
  unsigned char c = text[i];
  // The high bits of the first byte give the length; 0 marks a byte that cannot start a sequence.
  // The Hebrew letter alef, D7 90, has 0xD7 >> 5 == 6, so n is 2; the mask 0x1F leaves 0x17, and
  // 0x17 << 6 | 0x10 is 0x5D0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return {0xFFFD, 1};
  if (n == 1) return {c, 1};
  char32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    unsigned char next = text[i + k];
    if ((next >> 6) != 2) return {0xFFFD, 1};
    cp = (cp << 6) | (next & 0x3F);
  }
  return {cp, n};
}

// White space in the Unicode sense, the no-break space included.
bool isSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

std::string pathReply(const fs::path& path) { return dumpJSON({{"path", platform::utf8(path)}}); }

// Claims a new file for the name and writes the bytes into it.
std::expected<fs::path, std::string> saveNew(std::string_view name, std::string_view extension,
                                             std::string_view bytes) {
  auto path = freePath(shell::outputDir(), safeName(name, shell::app().AppTitle), extension);
  if (!path || !writeFileNew(*path, bytes, false)) return fail(kSaveFailed);
  return path;
}

}  // namespace

std::string safeName(std::string_view name, std::string_view fallback) {
  std::string cleaned;
  for (size_t i = 0; i < name.size(); ++i) {
    if (!forbidden(name[i])) {
      cleaned += name[i];
    } else if (i == 0 || !forbidden(name[i - 1])) {
      cleaned += ' ';
    }
  }
  // Split at runs of white space and join the words with single spaces, which
  // also trims both ends.
  std::string joined;
  size_t count = 0;  // code points in joined
  bool gap = false;
  for (size_t i = 0; i < cleaned.size();) {
    auto [cp, n] = decode(cleaned, i);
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
  if (count > kNameLimit) {
    size_t end = 0;
    // Steps over whole code points so that the cut cannot split a letter: 60 Hebrew letters of two
    // bytes each end at byte 120.
    for (size_t k = 0; k < kNameLimit; ++k) end += decode(joined, end).second;
    joined.resize(end);
  }
  return joined.empty() ? std::string(fallback) : joined;
}

// Finds a free name by creating the file, so the test and the claim are one step and two requests
// at once cannot get the same path. With "a.csv" and "a (2).csv" taken, the result is "a (3).csv".
// The empty file stays for the caller to fill.
std::expected<fs::path, std::string> freePath(const fs::path& folder, std::string_view base,
                                              std::string_view extension) {
  std::string name = std::string(base) + std::string(extension);
  for (std::uint64_t n = 2;; ++n) {
    fs::path candidate = folder / platform::pathOf(name);
    std::error_code err = platform::writeFile(candidate, "", true);
    if (!err) return candidate;
    // Only a taken name is worth another number; an error such as a full disk would come back for
    // every number and the loop would not end.
    if (err != std::errc::file_exists)
      return std::unexpected(platform::utf8(candidate) + ": " + err.message());
    name = std::string(base) + " (" + std::to_string(n) + ")" + std::string(extension);
  }
}

APIResult backupsRoute(Request&) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::path folder = shell::backupDir();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(platform::utf8(it->path().filename()));
  std::ranges::sort(names);
  auto list = nlohmann::ordered_json::array();
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    std::string_view name = *it;
    if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix)) continue;
    std::uintmax_t size = fs::file_size(folder / platform::pathOf(name), ec);
    // "data-2024-05-01.json" has 20 bytes, less 5 for each end, which leaves the 10 of the day.
    // The prefix and suffix cannot overlap, so the length never wraps below zero.
    std::string_view day =
        name.substr(kCopyPrefix.size(), name.size() - kCopyPrefix.size() - kCopySuffix.size());
    list.push_back({{"day", day}, {"size", ec ? 0 : size}});
  }
  return dumpJSON(list);
}

APIResult backupReadRoute(Request& req) {
  static const std::regex kDay(R"(\d{4}-\d{2}-\d{2})");
  std::string day;
  // The whole text must match, so no path separator gets into the file name built below. Only the
  // shape is tested: 2024-99-99 passes here and then fails for want of a file.
  if (!readJSON(req, {{"day", &day}}) || !std::regex_match(day, kDay)) return fail(kNotFound);
  auto text = readJSONFile(shell::backupDir() / platform::pathOf(std::string(kCopyPrefix) + day +
                                                                 std::string(kCopySuffix)));
  if (!text) return fail(kNotFound);
  return *text;
}

APIResult backupFileRoute(Request& req) {
  std::string name;
  RawJSON data;
  if (auto read = readJSON(req, {{"name", &name}, {"data", &data}}); !read)
    return std::unexpected(read.error());
  auto path = saveNew(name, shell::app().BoardExt, data.text);
  if (!path) return std::unexpected(path.error());
  shell::selectInFolder(*path);
  return pathReply(*path);
}

APIResult csvRoute(Request& req) {
  std::string name, text;
  if (auto read = readJSON(req, {{"name", &name}, {"text", &text}}); !read)
    return std::unexpected(read.error());
  // The three bytes are the UTF-8 byte order mark, without which some spreadsheet programs read
  // the text in the system's code page and garble Hebrew.
  auto path = saveNew(name, ".csv", "\xEF\xBB\xBF" + text);
  if (!path) return std::unexpected(path.error());
  shell::openFile(*path);
  return pathReply(*path);
}

}  // namespace service
