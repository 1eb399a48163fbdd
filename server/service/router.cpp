#include "service/router.h"

#include <optional>
#include <string_view>
#include <vector>

#include "common/page.h"
#include "service/api.h"
#include "service/assets.h"
#include "service/copies.h"
#include "service/media.h"
#include "service/messages.h"
#include "service/prefs.h"
#include "service/saved.h"
#include "service/store.h"
#include "service/windows.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/liveness.h"
#include "shell/token.h"

namespace service {
namespace {

// One entry of the table: an exact path, or a folder prefix ending in "/".
struct Entry {
  std::string_view path;
  Route route;
};

std::string mainPage() {
  const auto& id = shell::app();
  common::PagePieces pieces{
      .baseHTML = assets::baseHTML,
      .baseCSS = assets::baseCSS,
      .baseJS = assets::baseJS,
      .coreScript = id.coreScript,
      .sigHTML = assets::sigHTML,
      .emblem = id.emblem,
      .logo = id.logo,
      .token = shell::token(),
      .title = id.appTitle,
      .version = id.appVersion,
      .appId = id.appId,
      .site = id.siteBase,
  };
  return common::fillPage(id.mainPage, pieces, std::nullopt, std::nullopt);
}

// The body reader handed to the routes of the layers beside the service:
// readJSON, then the route's own test of what it read; kBadData when either
// fails.
std::expected<void, std::string> readChecked(Request& req,
                                             std::initializer_list<common::Member> members,
                                             const std::function<bool()>& check) {
  if (auto read = readJSON(req, members); !read) return read;
  if (!check()) return fail(messages::kBadData);
  return {};
}

APIWork withReader(OutputWork work) {
  return [work = std::move(work)](Request& req) { return work(req, readChecked); };
}

// The main page with the state of the moment of asking in its place, so that
// a window starts drawing without a round trip for it. Serving a page makes
// no folder: whatever writes into it makes it.
std::string pageWithState(std::string_view page) {
  std::string state = stateJSON(shell::outputPath());
  const common::Replacement marks[] = {{"__STATE__", state, true}};
  return common::replacePass(page, marks);
}

std::map<std::string, bool> closedAds() {
  std::lock_guard lock(prefsLock());
  return loadPrefs().seen;
}

// The whole route table, in one place. Paths not in it reach "/", which
// answers 404 for anything but itself.
std::vector<Entry> table(const std::function<void()>& quit, const OutputRoutes& outputs,
                         const SiteRoutes& site) {
  std::filesystem::path media = shell::configDir() / "media";
  return {
      {"/",
       [page = mainPage()](Request& req) {
         if (req.path != "/") return http::notFound();
         return htmlPage(pageWithState(page));
       }},
      {"/kit", outputs.kit},
      {"/api/ping", wrapAPI([](Request&) { return APIResult(""); })},
      {"/api/state", wrapAPI(stateRoute)},
      {"/api/accept", wrapAPI(acceptRoute)},
      {"/api/draft", wrapAPI(draftRoute)},
      {"/api/data", wrapAPI(dataRoute)},
      {"/api/backupfile", wrapAPI(backupFileRoute)},
      {"/api/csv", wrapAPI(csvRoute)},
      {"/api/backups", wrapAPI(backupsRoute)},
      {"/api/backupread", wrapAPI(backupReadRoute)},
      {"/api/print", wrapAPI(withReader(outputs.print))},
      {"/api/pdf", wrapAPI(withReader(outputs.pdf))},
      {"/api/docx", wrapAPI(withReader(outputs.docx))},
      {"/api/screen", wrapAPI(screenRoute)},
      {"/api/folder", wrapAPI(folderRoute)},
      {"/api/link", wrapAPI(linkRoute)},
      {"/api/news", wrapAPI([news = site.news](Request& req) { return news(req, closedAds); })},
      {"/api/adseen", wrapAPI(adSeenRoute)},
      {"/api/remote",
       wrapAPI([remote = site.remote](Request& req) { return remote(req, readChecked); })},
      {"/media/", mediaFilesRoute(media)},
      {"/api/mediaput", wrapAPI(mediaPutRoute(media))},
      {"/api/mediadel", wrapAPI(mediaDelRoute(media))},
      {"/api/quit", wrapAPI(quitRoute(quit))},
      {"/gosite", gositeRoute},
      {"/alive", [](Request&) { return http::noContent(); }},
  };
}

const Entry* find(const std::vector<Entry>& routes, std::string_view path) {
  const Entry* root = nullptr;
  const Entry* prefix = nullptr;
  for (const auto& e : routes) {
    if (e.path == path) return &e;
    if (e.path == "/")
      root = &e;
    else if (e.path.back() == '/' && path.starts_with(e.path))
      prefix = &e;
  }
  return prefix ? prefix : root;
}

bool isHostAllowed(const Request& req) {
  return req.headerCount("Host") == 1 && req.header("Host") == shell::listenAddress();
}

}  // namespace

http::Handler handler(std::function<void()> quit, OutputRoutes outputs, SiteRoutes site) {
  auto routes = std::make_shared<std::vector<Entry>>(table(quit, outputs, site));
  return [routes](Request& req) {
    if (!isHostAllowed(req)) return http::plainText(403, messages::kForbidden);
    shell::seen();
    return find(*routes, req.path)->route(req);
  };
}

}  // namespace service
