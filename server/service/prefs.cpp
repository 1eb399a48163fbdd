/*
 * Turns the accepted terms and closed announcements into JSON and back, reading the file afresh
 * for each load and replacing it whole for each save. Both written forms are built from
 * prefsRecord, so the file and the browser see the same members. The routes load, change one
 * member and save inside one holding of prefsLock(). loadPrefs and savePrefs do not take that lock
 * themselves, and a std::mutex must not be locked twice by one thread.
 */
#include "service/prefs.h"

#include "common/files.h"
#include "common/text.h"
#include "shell/folders.h"

namespace service {
namespace {

std::filesystem::path prefsPath() { return shell::configDir() / "prefs.json"; }

nlohmann::ordered_json prefsRecord(const Prefs& prefs) {
  nlohmann::ordered_json out = {{"accepted", prefs.accepted}};
  if (!prefs.seen.empty()) out["seen"] = prefs.seen;
  return out;
}

}  // namespace

std::mutex& prefsLock() {
  static std::mutex lock;
  return lock;
}

Prefs parsePrefs(std::string_view text) {
  Prefs prefs;
  // The false turns exceptions off: broken text gives a discarded value, which is no object and so
  // ends in the defaults below.
  auto root = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!root.is_object()) return prefs;
  // Member names match without regard to letter case, as in every JSON the
  // program reads; a member of the wrong kind keeps its default.
  for (const auto& [name, value] : root.items()) {
    if (common::sameName(name, "accepted") && value.is_boolean()) {
      prefs.accepted = value.get<bool>();
    } else if (common::sameName(name, "seen") && value.is_object()) {
      // Filtered entry by entry: {"a":true,"b":1} keeps a and drops b.
      for (const auto& [id, closed] : value.items())
        if (closed.is_boolean()) prefs.seen[id] = closed.get<bool>();
    }
  }
  return prefs;
}

std::string prefsText(const Prefs& prefs) {
  // With replace, bytes that are not valid UTF-8 in an identifier are written as U+FFFD; the
  // default handler would throw.
  return prefsRecord(prefs).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string prefsJSON(const Prefs& prefs) { return common::dumpJSON(prefsRecord(prefs)); }

Prefs loadPrefs() {
  auto text = common::readFile(prefsPath());
  return text ? parsePrefs(*text) : Prefs{};
}

std::expected<void, std::string> savePrefs(const Prefs& prefs) {
  return common::writeFileSafe(prefsPath(), prefsText(prefs));
}

APIResult acceptRoute(Request&) {
  std::lock_guard lock(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.accepted = true;
  if (auto saved = savePrefs(prefs); !saved) return std::unexpected(saved.error());
  return "";
}

APIResult adSeenRoute(Request& req) {
  std::string id;
  if (auto read = readJSON(req, {{"id", &id}}); !read) return std::unexpected(read.error());
  std::lock_guard lock(prefsLock());
  Prefs prefs = loadPrefs();
  if (!id.empty() && id.size() < 80) prefs.seen[id] = true;
  if (auto saved = savePrefs(prefs); !saved) return std::unexpected(saved.error());
  return "";
}

}  // namespace service
