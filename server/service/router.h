// The request front: the one route table, behind the host guard.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>

#include "common/json.h"
#include "http/message.h"
#include "service/api.h"

namespace service {

// How a route of another layer reads its body: readJSON into the members,
// then `check` for what it decodes beyond them; kBadData when either fails.
using BodyReader = std::function<std::expected<void, std::string>(
    Request&, std::initializer_list<common::Member>, const std::function<bool()>& check)>;
using OutputWork = std::function<APIResult(Request&, const BodyReader&)>;

// The routes of the printed outputs. That layer sits beside the service, not
// below it, so start-up hands them in; the table here gives them their paths
// and guards.
struct OutputRoutes {
  Route kit;  // "/kit", behind the host guard only
  OutputWork print;
  OutputWork pdf;
  OutputWork docx;
};

// The routes of the site channel, handed in the same way; for the news, the
// closed announcements are read under prefsLock().
using SiteSeen = std::function<std::map<std::string, bool>()>;
struct SiteRoutes {
  std::function<APIResult(Request&, const SiteSeen&)> news;      // /api/news
  std::function<APIResult(Request&, const BodyReader&)> remote;  // /api/remote
};

// The request handler of the whole service: every request must carry one
// Host header equal to the listen address (else 403 kForbidden); it then
// counts as a sign of life and goes to its route. quit ends the process.
// Must be built after the listen address is set and the identity record is
// filled.
http::Handler handler(std::function<void()> quit, OutputRoutes outputs, SiteRoutes site);

}  // namespace service
