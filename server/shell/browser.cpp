/*
 * Opens the program's windows and passes addresses, files and folders to the system, with the
 * window routes as thin layers on top. openApp tries the browser found by the platform first and
 * can fall back to openBrowser. Work that must outlast a request, such as opening the screen
 * window or quitting, runs on a detached thread so that the answer is not held up.
 */
#include "shell/browser.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "service/json.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "site/settings.h"

namespace shell {
namespace fs = std::filesystem;

fs::path edgePath() { return platform::browserPath(); }

void openApp(const std::string& url, int width, int height, bool fallBack) {
  fs::path browser = edgePath();
  if (!browser.empty()) {
    // Each element is one whole argument, so a space in a path needs no quoting here.
    std::vector<std::string> argv = {
        platform::utf8(browser),
        "--app=" + url,
        "--user-data-dir=" + platform::utf8(localDir() / "window"),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-features=Translate",
        "--autoplay-policy=no-user-gesture-required",
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
    };
    for (auto& extra : platform::browserExtraArgs()) argv.push_back(extra);
    // A successful start returns at once; no browser and a failed start both reach the fallback
    // below.
    if (platform::start(argv)) return;
  }
  if (fallBack) openBrowser(url);
}

void openBrowser(const std::string& target) { platform::shellOpen(target); }
void openFile(const fs::path& target) { platform::shellOpen(platform::utf8(target)); }
void selectInFolder(const fs::path& file) { platform::showInFolder(file); }

service::APIResult screenRoute(service::Request&) {
  std::string url = "http://" + listenAddress() + "/?screen=1";
  // The thread captures url by copy, since the route returns and destroys its own string while the
  // thread may still be running.
  std::thread([url] { openApp(url, 1600, 900, true); }).detach();
  return "";
}

service::APIResult folderRoute(service::Request&) {
  openFile(outputDir());
  return "";
}

service::APIResult linkRoute(service::Request& req) {
  std::string url;
  if (auto read = service::readJSON(req, {{"url", &url}}); !read)
    return std::unexpected(read.error());
  // Only web addresses leave the program this way; the text goes to the
  // shell as one argument, never through a command line.
  if (!url.starts_with("https://")) return std::unexpected(std::string("קישור לא תקין"));
  openBrowser(url);
  return "";
}

service::Reply gositeRoute(service::Request&) {
  openBrowser(site::siteBase());
  return service::noContent();
}

service::APIWork quitRoute(std::function<void()> quit) {
  return [quit = std::move(quit)](service::Request&) {
    std::thread([quit] {
      // The pause gives the answer time to leave before quit ends the process.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      quit();
    }).detach();
    return service::APIResult("");
  };
}

}  // namespace shell
