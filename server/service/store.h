// The board store: the board document and the draft, and the state every
// window starts from.
#pragma once

#include <filesystem>

#include "service/api.h"

namespace service {

// The state every window starts from: the preferences, the draft and the
// board (null when missing or not JSON), the program's folder and version,
// and `docs`, the output folder's path. Takes prefsLock() to read the
// preferences.
std::string stateJSON(const std::filesystem::path& docs);

// /api/state: stateJSON() of the output folder, which it makes when it is
// missing; never fails.
APIResult stateRoute(Request& req);

// /api/data: stores the body's JSON value as the board, exactly as sent, and
// keeps the day's copy (see keepDailyCopy). Holds the board's own lock for
// all of it, so two saves never overlap. Fails with kBadData or kSaveFailed;
// answers only once the board is on the disk.
APIResult dataRoute(Request& req);

// /api/draft: stores the body's JSON value as the draft. Fails with kBadData
// or the system's text.
APIResult draftRoute(Request& req);

}  // namespace service
