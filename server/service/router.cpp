#include "service/router.h"

#include <variant>
#include <vector>

#include "assets.h"
#include "service/backups.h"
#include "service/json.h"
#include "service/media.h"
#include "service/page.h"
#include "service/store.h"
#include "shell/browser.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/liveness.h"

namespace service {
namespace {

// One entry of the table: an exact path, or a folder prefix ending in "/".
struct Entry {
  std::string_view path;
  Route route;
};

Reply jsonReply(int status, std::string body) {
  body += '\n';
  return {status,
          {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
          std::move(body)};
}

// The whole route table, in one place. Paths not in it reach "/", which
// answers 404 for anything but itself.
std::vector<Entry> table(const std::function<void()>& quit) {
  std::string mainPage = fillPage(shell::app().MainPage, std::nullopt, std::nullopt);
  std::filesystem::path media = shell::configDir() / "media";
  return {
      {"/",
       [page = std::move(mainPage)](Request& req) {
         if (req.path != "/") return plainText(404, "404 page not found");
         return htmlPage(page);
       }},
      {"/api/ping", wrapAPI([](Request&) { return APIResult(""); })},
      {"/api/state", wrapAPI(stateRoute)},
      {"/api/accept", wrapAPI(acceptRoute)},
      {"/api/draft", wrapAPI(draftRoute)},
      {"/api/data", wrapAPI(dataRoute)},
      {"/api/backupfile", wrapAPI(backupFileRoute)},
      {"/api/csv", wrapAPI(csvRoute)},
      {"/api/backups", wrapAPI(backupsRoute)},
      {"/api/backupread", wrapAPI(backupReadRoute)},
      {"/api/screen", wrapAPI(shell::screenRoute)},
      {"/api/folder", wrapAPI(shell::folderRoute)},
      {"/api/link", wrapAPI(shell::linkRoute)},
      {"/media/", mediaFiles(media)},
      {"/api/mediaput", wrapAPI(mediaPut(media))},
      {"/api/mediadel", wrapAPI(mediaDel(media))},
      {"/api/quit", wrapAPI(shell::quitRoute(quit))},
      {"/gosite", shell::gositeRoute},
      {"/alive", [](Request&) { return noContent(); }},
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

bool hostAllowed(const Request& req) {
  return req.headerCount("Host") == 1 && req.header("Host") == shell::listenAddress();
}

}  // namespace

Reply plainText(int status, std::string_view text) {
  Reply r{status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::string(text) + "\n"};
  r.headers.push_back({"X-Content-Type-Options", "nosniff"});
  return r;
}

Reply htmlPage(std::string page) {
  return {200,
          {{"Content-Type", "text/html; charset=utf-8"},
           {"Cache-Control", "no-store"},
           {"X-Frame-Options", "SAMEORIGIN"}},
          std::move(page)};
}

Reply noContent() { return {204, {}, {}}; }

Route wrapAPI(APIWork inner) {
  return [inner = std::move(inner)](Request& req) {
    if (!shell::sameSecret(req.header("X-Token"), shell::token()))
      return plainText(403, "forbidden");
    if (req.method != "POST" && req.method != "GET") return plainText(405, "method");
    APIResult result = inner(req);
    if (!result) {
      Reply r = jsonReply(400, dumpJSON({{"error", result.error()}}));
      // An unreadable body leaves the connection in an unknown state.
      r.close = req.body() == nullptr;
      return r;
    }
    if (result->empty()) return jsonReply(200, R"({"ok":true})");
    return jsonReply(200, std::move(*result));
  };
}

Handler handler(std::function<void()> quit) {
  auto routes = std::make_shared<std::vector<Entry>>(table(quit));
  return [routes](Request& req) {
    if (!hostAllowed(req)) return plainText(403, "forbidden");
    shell::seen();
    return find(*routes, req.path)->route(req);
  };
}

}  // namespace service
