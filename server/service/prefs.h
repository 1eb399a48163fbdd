// The preferences file, prefs.json: the terms accepted at first start and
// the announcements the user has closed.
#pragma once

#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "service/api.h"

namespace service {

// The preferences record of prefs.json.
struct Prefs {
  bool accepted = false;             // the terms were accepted at first start
  std::map<std::string, bool> seen;  // announcements the user has closed, by identifier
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
// level; parsePrefs: the reading rules of loadPrefs), and as /api/state sends
// them (prefsJSON: compact). seen is left out when empty and its identifiers
// come in sorted order.
std::string prefsText(const Prefs& prefs);
std::string prefsJSON(const Prefs& prefs);
Prefs parsePrefs(std::string_view text);

// /api/accept: records that the terms were accepted, keeping seen. Holds
// prefsLock() for the read and the write; fails with the system's text.
APIResult acceptRoute(Request& req);

// /api/adseen: {"id": text} marks the announcement closed in seen when the
// id is 1 to 79 bytes long (other lengths change nothing and still succeed),
// and writes the file back in any case. Holds prefsLock() for the read and
// the write; fails with kBadData or the system's text.
APIResult adSeenRoute(Request& req);

}  // namespace service
