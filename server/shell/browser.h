// The program's windows (browser windows in application mode) and what it
// hands to the system's shell.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "service/http.h"
#include "service/router.h"

namespace shell {

// Full path of the browser, or empty when none is found.
std::filesystem::path edgePath();

// Opens an application window on url at the given size with its own profile
// folder; when no browser starts and fallBack is set, opens url in the user's
// default browser instead. Nothing waits for the window.
void openApp(const std::string& url, int width, int height, bool fallBack);

// Hand a web address (openBrowser) or a local file or folder (openFile) to the
// shell. Failures are ignored.
void openBrowser(const std::string& target);
void openFile(const std::filesystem::path& target);

// Shows the file selected in its folder. Failures are ignored.
void selectInFolder(const std::filesystem::path& file);

// The work of the window routes.
service::APIResult screenRoute(service::Request& req);
service::APIResult folderRoute(service::Request& req);
service::APIResult linkRoute(service::Request& req);
service::Reply gositeRoute(service::Request& req);
// Answers at once and runs quit 300 ms later.
service::APIWork quitRoute(std::function<void()> quit);

}  // namespace shell
