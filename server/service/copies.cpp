/*
 * Keeps one copy of the board per local day in the backup folder, removes the oldest beyond a set
 * number, and serves the list and the content of the copies. File names carry all the state:
 * copyName writes the date zero-padded, which lets trimBackups and the list order copies by name
 * alone, and isCopyDay accepts the same form back from a request.
 */
#include "service/copies.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/files.h"
#include "platform/platform.h"
#include "service/messages.h"
#include "shell/folders.h"

namespace service {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCopyPrefix = "data-";
constexpr std::string_view kCopySuffix = ".json";

}  // namespace

std::string copyName(std::chrono::year_month_day day) {
  char name[32];
  std::snprintf(name, sizeof name, "data-%04d-%02u-%02u.json", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return name;
}

// Checks the shape only, so 2024-99-99 passes; what matters is that nothing but digits and two
// dashes gets into a path.
bool isCopyDay(std::string_view day) {
  if (day.size() != 10) return false;
  for (size_t i = 0; i < day.size(); ++i) {
    bool dash = i == 4 || i == 7;
    if (dash ? day[i] != '-' : (day[i] < '0' || day[i] > '9')) return false;
  }
  return true;
}

void trimBackups(const fs::path& folder, std::size_t keep) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = platform::utf8(it->path().filename());
    if (name.starts_with(kCopyPrefix)) names.push_back(std::move(name));
  }
  if (ec) return;
  // The names carry their date as YYYY-MM-DD, so byte order is date order.
  std::ranges::sort(names);
  // Removes from the oldest end: with 10 names and keep at 7, i runs over 0, 1 and 2. The sum
  // avoids names.size() - keep, which would wrap to a huge number when there are fewer names than
  // keep.
  for (size_t i = 0; i + keep < names.size(); ++i)
    fs::remove(folder / platform::pathOf(names[i]), ec);
}

void keepDailyCopy(std::string_view board) {
  fs::path folder = shell::backupDir();
  fs::path copy = folder / copyName(platform::localDate(std::chrono::system_clock::now()));
  std::error_code ec;
  // Goes on only when the copy is known to be missing, so the first board saved on a day is the
  // one kept. After a failed write that left no file, the next call that day tries again.
  if (fs::status(copy, ec).type() != fs::file_type::not_found) return;
  (void)common::writeFileSafe(copy, board);
  trimBackups(folder, kKeptCopies);
}

APIResult backupsRoute(Request&) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::path folder = shell::backupDir();
  // A folder that cannot be opened ends the loop at once, and the reply is then an empty list, not
  // an error.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(platform::utf8(it->path().filename()));
  std::ranges::sort(names);
  auto list = nlohmann::ordered_json::array();
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    std::string_view name = *it;
    if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix)) continue;
    std::uintmax_t size = fs::file_size(folder / platform::pathOf(name), ec);
    std::string_view day =
        name.substr(kCopyPrefix.size(), name.size() - kCopyPrefix.size() - kCopySuffix.size());
    list.push_back({{"day", day}, {"size", ec ? 0 : size}});
  }
  return common::dumpJSON(list);
}

APIResult backupReadRoute(Request& req) {
  std::string day;
  if (!readJSON(req, {{"day", &day}}) || !isCopyDay(day)) return fail(messages::kNotFound);
  auto text =
      common::readJSONFile(shell::backupDir() / platform::pathOf(std::string(kCopyPrefix) + day +
                                                                 std::string(kCopySuffix)));
  if (!text) return fail(messages::kNotFound);
  return *text;
}

}  // namespace service
