// A small client for talking to another copy of the program on the loopback
// address: the start-up probe and the request to quit.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "http/message.h"

namespace http {

struct ClientReply {
  bool ok = false;  // false when no answer came (refused, timed out)
  int status = 0;
  std::string body;
};

// One request to "127.0.0.1:PORT", with a limit on the whole exchange. The
// body read is cut at maxBody bytes; a failure while reading it keeps what
// had arrived.
ClientReply request(const std::string& address, const std::string& method, const std::string& path,
                    const std::vector<Header>& headers, const std::string& body,
                    std::chrono::milliseconds limit, std::size_t maxBody);

}  // namespace http
