// The routes that open windows, hand addresses to the system's shell, or end
// the program.
#pragma once

#include <functional>

#include "service/api.h"

namespace service {

// /api/screen: opens the screen window, without waiting for it.
APIResult screenRoute(Request& req);
// /api/folder: opens the output folder under Documents.
APIResult folderRoute(Request& req);
// /api/link: hands {"url"} to the user's browser when it is an https
// address; fails with kBadData or kBadLink.
APIResult linkRoute(Request& req);
// /gosite: opens the maker's site in the user's browser; answers 204.
Reply gositeRoute(Request& req);
// /api/quit: answers at once and runs quit 300 ms later.
APIWork quitRoute(std::function<void()> quit);

}  // namespace service
