#include "service/store.h"

#include <mutex>

#include "common/files.h"
#include "platform/platform.h"
#include "service/copies.h"
#include "service/messages.h"
#include "service/prefs.h"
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

}  // namespace

std::string stateJSON(const fs::path& docs) {
  Prefs prefs;
  {
    std::lock_guard lock(prefsLock());
    prefs = loadPrefs();
  }
  std::string draft = common::readJSONFile(draftPath()).value_or("null");
  std::string data = common::readJSONFile(shell::dataPath()).value_or("null");
  const auto& app = shell::app();
  // The two documents are joined in as the text they were stored as, so that
  // no number or escape in them is rewritten.
  return R"({"prefs":)" + prefsJSON(prefs) + R"(,"draft":)" + draft + R"(,"data":)" + data +
         R"(,"folder":)" + common::dumpJSON(app.docsFolder) + R"(,"version":)" +
         common::dumpJSON(app.appVersion) + R"(,"docs":)" + common::dumpJSON(platform::utf8(docs)) +
         "}";
}

APIResult stateRoute(Request&) { return stateJSON(shell::outputDir()); }

APIResult dataRoute(Request& req) {
  auto text = readValue(req);
  if (!text) return std::unexpected(text.error());
  std::lock_guard lock(dataLock);
  if (!common::writeFileSafe(shell::dataPath(), *text)) return fail(messages::kSaveFailed);
  keepDailyCopy(*text);
  return "";
}

APIResult draftRoute(Request& req) {
  auto text = readValue(req);
  if (!text) return std::unexpected(text.error());
  std::lock_guard lock(draftLock);
  if (auto saved = common::writeFileSafe(draftPath(), *text); !saved)
    return std::unexpected(saved.error());
  return "";
}

}  // namespace service
