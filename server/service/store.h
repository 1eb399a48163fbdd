// The board store: the board document with its daily copies, the draft, and
// the preferences file.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "service/router.h"

namespace service {

// How many daily copies of the board are kept.
inline constexpr std::size_t kKeptCopies = 40;

// The preferences record of prefs.json.
struct Prefs {
  bool Accepted = false;             // the terms were accepted at first start
  std::map<std::string, bool> Seen;  // announcements the user has closed, by identifier
};

// Guards every use of prefs.json, reading included: each read-modify-write of
// the preferences happens inside one holding. Never held with another lock.
std::mutex& prefsLock();

// The preferences in prefs.json. Never fails: a missing file or one that is
// not JSON gives the defaults, and so does each member that cannot be read.
// The caller holds prefsLock().
Prefs loadPrefs();

// Replaces prefs.json with prefsText(prefs). On failure returns the system's
// text. The caller holds prefsLock().
std::expected<void, std::string> savePrefs(const Prefs& prefs);

// The preferences as a file holds them (prefsText: indented by one space per
// level; parsePrefs: the reading rules of loadPrefs). Seen is left out when
// empty and its identifiers come in sorted order.
std::string prefsText(const Prefs& prefs);
Prefs parsePrefs(std::string_view text);

// The file name of the daily copy of a date: "data-YYYY-MM-DD.json".
std::string copyName(std::chrono::year_month_day day);

// Deletes names that begin with "data-" in the folder, the first in byte order
// first, while more than `keep` of them remain. A folder that cannot be listed
// and files that cannot be deleted are left alone.
void trimBackups(const std::filesystem::path& folder, std::size_t keep);

// /api/state: the preferences, the draft and the board (null when missing or
// not JSON), and the program's folder and version. Takes prefsLock() to read
// the preferences; never fails.
APIResult stateRoute(Request& req);

// /api/data: stores the body's JSON value as the board, exactly as sent, and
// makes the day's copy when it is the first save of the local day, keeping
// the newest kKeptCopies. Holds the board's own lock for all of it, so two
// saves never overlap. Fails with kBadData or "השמירה לא הצליחה"; answers only
// once the board is on the disk.
APIResult dataRoute(Request& req);

// /api/draft: stores the body's JSON value as the draft. Fails with kBadData
// or the system's text.
APIResult draftRoute(Request& req);

// /api/accept: records that the terms were accepted, keeping Seen. Holds
// prefsLock() for the read and the write; fails with the system's text.
APIResult acceptRoute(Request& req);

}  // namespace service
