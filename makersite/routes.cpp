#include "makersite/routes.h"

#include "makersite/phone.h"

namespace site {

std::size_t bodyLimit(const http::Request& req) {
  return isBoardPath(req.path) ? boardBodyLimit(req) : kSmallLimit;
}

// The board service, then the phone editor (/board/ID and its files), then
// the content folder, which also answers whatever is not there.
http::Reply route(Site& site, http::Request& req, const std::string& client) {
  if (isBoardPath(req.path)) return boardRoute(site.boards, req, client);
  if (auto phone = phoneRoute(req)) return *phone;
  return site.content.serve(req);
}

}  // namespace site
