// The request front: the one route table, behind the host guard.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>

#include "common/json.h"
#include "http/message.h"
#include "service/api.h"

namespace service {

// The routes of the site channel. That layer sits beside the service, not
// below it, so start-up hands them in; the table here gives them their paths
// and guards, the service's body reader and, for the news, the closed
// announcements read under prefsLock().
using SiteReader = std::function<std::expected<void, std::string>(
    Request&, std::initializer_list<common::Member>, const std::function<bool()>& check)>;
using SiteSeen = std::function<std::map<std::string, bool>()>;
struct SiteRoutes {
  std::function<APIResult(Request&, const SiteSeen&)> news;      // /api/news
  std::function<APIResult(Request&, const SiteReader&)> remote;  // /api/remote
};

// The request handler of the whole service: every request must carry one
// Host header equal to the listen address (else 403 kForbidden); it then
// counts as a sign of life and goes to its route. quit ends the process.
// Must be built after the listen address is set and the identity record is
// filled.
http::Handler handler(std::function<void()> quit, SiteRoutes site);

}  // namespace service
