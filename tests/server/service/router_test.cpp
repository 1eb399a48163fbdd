// The guards in front of every route, as one table: which request reaches
// which answer. Run on the handler itself, without a socket or the fixed port.
#include "service/router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "service/assets.h"
#include "shell/identity.h"
#include "shell/token.h"
#include "site/news.h"
#include "site/relay.h"
#include "startup.h"
#include "temp_folder.h"

namespace {

constexpr const char* kAddress = "127.0.0.1:50123";

// The site channel's routes, with an exchange that never leaves the test
// and counts the requests that would have.
std::atomic<int> siteRequests = 0;
service::SiteRoutes siteRoutes() {
  return {.news = site::newsRoute, .remote = [](http::Request& req, const site::ReadBody& read) {
            return site::remoteRoute(req, read, {"https://pardelo.org/", "Pardelo/1.2.1"},
                                     [](const platform::FetchAsk&) {
                                       ++siteRequests;
                                       return platform::FetchReply{200, R"({"id":"abcdefgh"})"};
                                     });
          }};
}

class Router : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    // A home of the test's own, and a PATH on which no browser or shell
    // hand-off can be found, so that no route starts anything.
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::filesystem::create_directories(dir / "bin");
    setenv("PATH", (dir / "bin").c_str(), 1);
    auto& id = shell::app();
    id.mainPage = assets::mainPage;
    id.coreScript = assets::coreScript;
    id.kitPage = assets::kitPage;
    shell::setListenAddress(kAddress);
    handle = service::handler([this] { ++quits; }, startup::outputRoutes(), siteRoutes());
  }

  int status(std::vector<http::Header> headers, const std::string& method, const std::string& path,
             const std::string& body = "") {
    http::Request req;
    req.method = method;
    req.target = path;
    req.path = path.substr(0, path.find('?'));
    req.headers = std::move(headers);
    if (!body.empty())
      req.readBody = [body](std::string& out) {
        out = body;
        return true;
      };
    return handle(req).status;
  }

  http::Handler handle;
  std::atomic<int> quits = 0;
};

TEST_F(Router, GuardsAndRoutes) {
  const std::string good = shell::token();
  const std::string bad(48, '0');
  using H = std::vector<http::Header>;
  const H host = {{"Host", kAddress}};
  const H api = {{"Host", kAddress}, {"X-Token", good}};
  struct {
    H headers;
    const char* method;
    const char* path;
    int status;
  } cases[] = {
      // The host guard comes first, for every path.
      {{}, "GET", "/", 403},
      {{{"Host", "localhost:50123"}}, "GET", "/", 403},
      {{{"Host", "127.0.0.1:47893"}}, "GET", "/alive", 403},
      {{{"Host", kAddress}, {"Host", kAddress}}, "GET", "/", 403},
      {{{"host", kAddress}, {"X-Token", good}}, "GET", "/api/ping", 200},
      {{{"Host", "evil.example"}, {"X-Token", good}}, "GET", "/api/ping", 403},
      // Pages and files need no token.
      {host, "GET", "/", 200},
      {host, "GET", "/?screen=1", 200},
      {host, "GET", "/nowhere", 404},
      {host, "GET", "/api", 404},
      {host, "GET", "/alive", 204},
      {host, "POST", "/alive", 204},
      {host, "GET", "/media/abcdef0123.png", 404},
      {host, "GET", "/media/../data.json", 404},
      {host, "GET", "/gosite", 204},
      // API routes: the token, then the method.
      {host, "GET", "/api/ping", 403},
      {{{"Host", kAddress}, {"X-Token", bad}}, "GET", "/api/ping", 403},
      {{{"Host", kAddress}, {"X-Token", good.substr(1)}}, "GET", "/api/ping", 403},
      {{{"Host", kAddress}, {"X-Token", bad}}, "PUT", "/api/ping", 403},
      {api, "PUT", "/api/ping", 405},
      {api, "DELETE", "/api/data", 405},
      {api, "GET", "/api/ping", 200},
      {api, "POST", "/api/ping", 200},
      {api, "GET", "/api/state", 200},
      {api, "GET", "/api/backups", 200},
      // An API route with no readable body refuses it.
      {api, "POST", "/api/data", 400},
      {api, "POST", "/api/backupread", 400},
      {api, "POST", "/api/mediadel", 400},
      {api, "POST", "/api/link", 400},
      {api, "POST", "/api/print", 400},
      {api, "POST", "/api/pdf", 400},
      {api, "POST", "/api/docx", 400},
      // The print page needs the host alone, by any method; an unknown job
      // is not there.
      {host, "GET", "/kit", 404},
      {host, "PUT", "/kit?job=0123", 404},
      {{{"Host", "localhost:50123"}}, "GET", "/kit", 403},
      {host, "GET", "/api/print", 403},
      {api, "POST", "/api/adseen", 400},
      {api, "POST", "/api/remote", 400},
      {host, "POST", "/api/remote", 403},
      {api, "PUT", "/api/remote", 405},
      {api, "GET", "/api/nothing", 404},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& h : c.headers) shown += h.name + "=" + h.value.substr(0, 20) + " ";
    EXPECT_EQ(status(c.headers, c.method, c.path), c.status)
        << c.method << " " << c.path << " " << shown;
  }
  EXPECT_EQ(quits, 0);
}

TEST_F(Router, BodiesReachTheirRoutes) {
  const std::vector<http::Header> api = {{"Host", kAddress}, {"X-Token", shell::token()}};
  EXPECT_EQ(status(api, "POST", "/api/data", R"({"settings":{"shul":"abc\ud83d"}})"), 200);
  EXPECT_EQ(status(api, "POST", "/api/link", R"({"url":"http://x"})"), 400);
  EXPECT_EQ(status(api, "POST", "/api/link", R"({"url":"https://x"})"), 200);
  EXPECT_EQ(status(api, "POST", "/api/backupread", R"({"day":"2025-01-01"})"), 400);
  // Bodies of the printed outputs go through the same reader: a list member
  // of another kind fails the whole body.
  EXPECT_EQ(status(api, "POST", "/api/print", R"({"parts":"week"})"), 400);
  EXPECT_EQ(status(api, "POST", "/api/print", R"({"parts":["week",1]})"), 400);
  EXPECT_EQ(status(api, "POST", "/api/print", R"({"data":{"a":1},"parts":["week"]})"), 200);
  EXPECT_EQ(status(api, "POST", "/api/docx", R"({"doc":{"blocks":{}}})"), 400);
  EXPECT_EQ(status(api, "POST", "/api/docx", R"({"doc":{"blocks":[{"t":"p","space":1.5}]}})"), 400);
  EXPECT_EQ(status(api, "POST", "/api/adseen", R"({"id":"a1"})"), 200);
  // The relay reads its body with the service's reader: a put without data
  // is refused as unreadable, and only a sound request reaches the site.
  EXPECT_EQ(
      status(api, "POST", "/api/remote", R"({"op":"put","id":"abcdefgh","key":"abcdefghij"})"),
      400);
  EXPECT_EQ(siteRequests, 0);
  EXPECT_EQ(status(api, "POST", "/api/remote", R"({"op":"create"})"), 200);
  EXPECT_EQ(siteRequests, 1);
}

}  // namespace
