/*
 * Starts the browser as an application window and passes the other requests straight to the
 * platform layer. openApp finds a browser, builds its argument list and starts it; when no browser
 * is found or the start fails, openBrowser can take the address instead.
 */
#include "shell/windows.h"

#include <vector>

#include "platform/platform.h"
#include "shell/folders.h"

namespace shell {
namespace fs = std::filesystem;

fs::path browserPath() { return platform::browserPath(); }

bool openApp(const std::string& url, int width, int height, bool fallBack, bool fullScreen) {
  fs::path browser = browserPath();
  if (!browser.empty()) {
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
    if (fullScreen) argv.push_back("--start-fullscreen");
    for (auto& extra : platform::browserExtraArgs()) argv.push_back(extra);
    if (platform::start(argv)) return true;
  }
  // Reached both when no browser is found and when it does not start. The result stays false after
  // the fall-back, so the caller can still show the user the address.
  if (fallBack) openBrowser(url);
  return false;
}

void openBrowser(const std::string& target) { platform::shellOpen(target); }
void openFile(const fs::path& target) { platform::shellOpen(platform::utf8(target)); }
void selectInFolder(const fs::path& file) { platform::showInFolder(file); }

}  // namespace shell
