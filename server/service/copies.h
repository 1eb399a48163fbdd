// The daily copies of the board in the backups folder: how they are named,
// made and trimmed, and how the windows list and read them back.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "service/api.h"

namespace service {

// How many daily copies of the board are kept.
inline constexpr std::size_t kKeptCopies = 40;

// The file name of the daily copy of a date: "data-YYYY-MM-DD.json".
std::string copyName(std::chrono::year_month_day day);

// Whether a text is a day as copy names carry it: "YYYY-MM-DD" in digits.
bool isCopyDay(std::string_view day);

// Deletes names that begin with "data-" in the folder, the first in byte order
// first, while more than `keep` of them remain. A folder that cannot be listed
// and files that cannot be deleted are left alone.
void trimBackups(const std::filesystem::path& folder, std::size_t keep);

// Writes the board text as the copy of the local day when that day has none
// yet, then trims the folder to kKeptCopies. A copy that cannot be made is
// let go: the board itself is saved, and the day's next save tries again.
// The caller holds the board's lock.
void keepDailyCopy(std::string_view board);

// /api/backups: the daily copies, newest first, as [{"day", "size"}]. Never
// fails.
APIResult backupsRoute(Request& req);

// /api/backupread: the daily copy of {"day": "YYYY-MM-DD"}. Every failure is
// kNotFound.
APIResult backupReadRoute(Request& req);

}  // namespace service
