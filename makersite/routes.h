// The site's route table: the board service, the phone editor and the
// content folder.
#pragma once

#include <string>

#include "http/message.h"
#include "makersite/boards.h"
#include "makersite/statics.h"

namespace site {

struct Site {
  BoardService& boards;
  Content& content;
};

// The body limit of a request, by its header.
std::size_t bodyLimit(const http::Request& req);

// Answers one request from the client address given.
http::Reply route(Site& site, http::Request& req, const std::string& client);

}  // namespace site
