// Start-up as the single copy of the program on its fixed port: the one
// place where the shell, the service and the HTTP server are put together.
#pragma once

#include <string>

#include "service/router.h"

namespace startup {

struct Probe {
  bool found = false;   // a copy of this program answered
  std::string version;  // its version text, empty when it showed none
  std::string token;    // its page token, empty when it showed none
};

// Reads the page served at address ("127.0.0.1:PORT") and recognises a copy of
// this program by the markers of its filled main page. 3 seconds in all.
Probe probe(const std::string& address);

// Asks the copy at address to end, with its own token. The answer is not
// looked at.
void askToQuit(const std::string& address, const std::string& token);

// Searches a page for the three markers, the first of each counting; what
// probe() does with a body. Plain text search, whatever the page's length.
Probe recognise(std::string_view page);

// The routes of the printed outputs, for the service's route table.
service::OutputRoutes outputRoutes();

// The start-up sequence; returns only when the process is to end.
void run();

}  // namespace startup
