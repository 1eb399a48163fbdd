#include "service/windows.h"

#include <chrono>
#include <thread>

#include "service/messages.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/windows.h"

namespace service {

APIResult screenRoute(Request&) {
  std::string url = "http://" + shell::listenAddress() + "/?screen=1";
  std::thread([url] { shell::openApp(url, 1600, 900, true); }).detach();
  return "";
}

APIResult folderRoute(Request&) {
  shell::openFile(shell::outputDir());
  return "";
}

APIResult linkRoute(Request& req) {
  std::string url;
  if (auto read = readJSON(req, {{"url", &url}}); !read) return std::unexpected(read.error());
  // Only web addresses leave the program this way; the text goes to the
  // shell as one argument, never through a command line.
  if (!url.starts_with("https://")) return fail(messages::kBadLink);
  shell::openBrowser(url);
  return "";
}

Reply gositeRoute(Request&) {
  shell::openBrowser(shell::app().siteBase);
  return http::noContent();
}

APIWork quitRoute(std::function<void()> quit) {
  return [quit = std::move(quit)](Request&) {
    std::thread([quit] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      quit();
    }).detach();
    return APIResult("");
  };
}

}  // namespace service
