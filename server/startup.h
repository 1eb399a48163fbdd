// Start-up as the single copy of the program on its fixed port: the one
// place where the shell, the service and the HTTP server are put together.
#pragma once

#include <string>
#include <vector>

#include "service/router.h"

namespace startup {

// How the program was asked to start. By hand it opens the editor; the
// start entry written by the installer (and the autostart entry on Linux)
// passes --screen, for a board that comes back by itself: the screen window
// in full screen instead of the editor, with the single-instance rules
// unchanged. --quit is the installer's: end the copy that serves on the fixed
// port, whatever its version, before its files are replaced.
enum class Mode { editor, screen, quit };

// The mode the arguments (without the program's own name) ask for; the last
// known flag counts, anything else is ignored.
Mode modeOf(const std::vector<std::string>& args);

// What stopRunning() found, as the process's exit status.
enum StopResult { kNoneRunning = 0, kStillRunning = 1, kStopped = 2 };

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

// Asks the copy of this program on the fixed port to quit with its own token
// and waits (about 10 seconds at most) until the port is free. kNoneRunning
// when no copy of ours answers there, kStopped once the port could be taken,
// kStillRunning when the copy shows no token or does not let go of the port.
StopResult stopRunning();

// The start-up sequence; returns only when the process is to end. The mode
// decides which window opens, on this copy or on the one already running.
void run(Mode mode = Mode::editor);

}  // namespace startup
