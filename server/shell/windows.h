// The program's windows (browser windows in application mode) and what it
// hands to the system's shell.
#pragma once

#include <filesystem>
#include <string>

namespace shell {

// Full path of the browser, or empty when none is found.
std::filesystem::path browserPath();

// Opens an application window on url at the given size with its own profile
// folder; when no browser starts and fallBack is set, opens url in the user's
// default browser instead. With fullScreen the window starts in full screen
// (the default browser of the fall-back opens as it likes). Nothing waits for
// the window. False when no browser could be started (whether or not the
// fall-back was tried).
bool openApp(const std::string& url, int width, int height, bool fallBack, bool fullScreen = false);

// Hand a web address (openBrowser) or a local file or folder (openFile) to the
// shell. Failures are ignored.
void openBrowser(const std::string& target);
void openFile(const std::filesystem::path& target);

// Shows the file selected in its folder. Failures are ignored.
void selectInFolder(const std::filesystem::path& file);

}  // namespace shell
