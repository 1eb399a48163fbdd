#include "makersite/routes.h"

namespace site {

std::size_t bodyLimit(const http::Request& req) {
  return isBoardPath(req.path) ? boardBodyLimit(req) : kSmallLimit;
}

// The phone editor (/board/ID) is not served yet: until its page exists the
// address falls to the content folder, which has nothing there. It will be
// one static page for every ID, sent with addPageHeaders.
http::Reply route(Site& site, http::Request& req, const std::string& client) {
  if (isBoardPath(req.path)) return boardRoute(site.boards, req, client);
  return site.content.serve(req);
}

}  // namespace site
