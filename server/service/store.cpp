#include "service/store.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "service/files.h"
#include "service/json.h"
#include "shell/folders.h"
#include "shell/identity.h"

namespace service {
namespace fs = std::filesystem;

namespace {

// Serialises board saves: the write of data.json, the day's copy and the
// trimming. Readers do without it, since files are only replaced whole.
std::mutex dataLock;
// Serialises draft saves, which share one temporary file.
std::mutex draftLock;

fs::path draftPath() { return shell::configDir() / "draft.json"; }
fs::path prefsPath() { return shell::configDir() / "prefs.json"; }

nlohmann::ordered_json prefsJSON(const Prefs& prefs) {
  nlohmann::ordered_json out = {{"accepted", prefs.Accepted}};
  if (!prefs.Seen.empty()) out["seen"] = prefs.Seen;
  return out;
}

}  // namespace

std::mutex& prefsLock() {
  static std::mutex lock;
  return lock;
}

Prefs parsePrefs(std::string_view text) {
  Prefs prefs;
  auto root = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!root.is_object()) return prefs;
  // Member names match without regard to letter case, as in every JSON the
  // program reads; a member of the wrong kind keeps its default.
  for (const auto& [name, value] : root.items()) {
    if (sameName(name, "accepted") && value.is_boolean()) {
      prefs.Accepted = value.get<bool>();
    } else if (sameName(name, "seen") && value.is_object()) {
      for (const auto& [id, closed] : value.items())
        if (closed.is_boolean()) prefs.Seen[id] = closed.get<bool>();
    }
  }
  return prefs;
}

std::string prefsText(const Prefs& prefs) {
  return prefsJSON(prefs).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Prefs loadPrefs() {
  auto text = readFile(prefsPath());
  return text ? parsePrefs(*text) : Prefs{};
}

std::expected<void, std::string> savePrefs(const Prefs& prefs) {
  return writeFileSafe(prefsPath(), prefsText(prefs));
}

std::string copyName(std::chrono::year_month_day day) {
  char name[32];
  std::snprintf(name, sizeof name, "data-%04d-%02u-%02u.json", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return name;
}

void trimBackups(const fs::path& folder, std::size_t keep) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = platform::utf8(it->path().filename());
    if (name.starts_with("data-")) names.push_back(std::move(name));
  }
  if (ec) return;
  // The names carry their date as YYYY-MM-DD, so byte order is date order.
  std::ranges::sort(names);
  for (size_t i = 0; i + keep < names.size(); ++i)
    fs::remove(folder / platform::pathOf(names[i]), ec);
}

APIResult stateRoute(Request&) {
  Prefs prefs;
  {
    std::lock_guard lock(prefsLock());
    prefs = loadPrefs();
  }
  std::string draft = readJSONFile(draftPath()).value_or("null");
  std::string data = readJSONFile(shell::dataPath()).value_or("null");
  const auto& app = shell::app();
  // The two documents are joined in as the text they were stored as, so that
  // no number or escape in them is rewritten.
  return R"({"prefs":)" + dumpJSON(prefsJSON(prefs)) + R"(,"draft":)" + draft + R"(,"data":)" +
         data + R"(,"folder":)" + dumpJSON(app.DocsFolder) + R"(,"version":)" +
         dumpJSON(app.AppVersion) + R"(,"docs":)" + dumpJSON(platform::utf8(shell::outputDir())) +
         "}";
}

APIResult dataRoute(Request& req) {
  auto text = readValue(req);
  if (!text) return std::unexpected(text.error());
  std::lock_guard lock(dataLock);
  if (!writeFileSafe(shell::dataPath(), *text))
    return std::unexpected(std::string("השמירה לא הצליחה"));
  fs::path folder = shell::backupDir();
  fs::path copy = folder / copyName(platform::localDate(std::chrono::system_clock::now()));
  std::error_code ec;
  if (fs::status(copy, ec).type() == fs::file_type::not_found) {
    // The board itself is saved; a copy that cannot be made is not the
    // user's concern now, and the next day's first save tries again.
    (void)writeFileSafe(copy, *text);
    trimBackups(folder, kKeptCopies);
  }
  return "";
}

APIResult draftRoute(Request& req) {
  auto text = readValue(req);
  if (!text) return std::unexpected(text.error());
  std::lock_guard lock(draftLock);
  if (auto saved = writeFileSafe(draftPath(), *text); !saved) return std::unexpected(saved.error());
  return "";
}

APIResult acceptRoute(Request&) {
  std::lock_guard lock(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.Accepted = true;
  if (auto saved = savePrefs(prefs); !saved) return std::unexpected(saved.error());
  return "";
}

}  // namespace service
