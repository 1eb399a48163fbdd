#include "startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "http/client.h"
#include "http/server.h"
#include "outputs/docx.h"
#include "outputs/pdf.h"
#include "outputs/print.h"
#include "platform/platform.h"
#include "service/messages.h"
#include "service/router.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/liveness.h"
#include "shell/windows.h"
#include "site/news.h"
#include "site/relay.h"

namespace startup {
namespace {

constexpr auto kProbeLimit = std::chrono::seconds(3);
constexpr std::size_t kProbeBody = 8u << 20;
constexpr int kTakeOverTries = 40;
constexpr auto kTakeOverPause = std::chrono::milliseconds(250);
constexpr auto kWindowDelay = std::chrono::milliseconds(150);
// Bounds the wait for each request's header, the idle time of a kept-alive
// connection included (see http::session).
constexpr auto kHeaderTimeout = std::chrono::seconds(10);

// The text after `marker` in page up to the closing quote, when every
// character of it passes `allowed`; empty otherwise.
template <class Allowed>
std::string after(std::string_view page, std::string_view marker, Allowed allowed) {
  size_t at = page.find(marker);
  if (at == std::string_view::npos) return {};
  size_t from = at + marker.size();
  size_t end = page.find('"', from);
  if (end == std::string_view::npos || end == from) return {};
  std::string_view value = page.substr(from, end - from);
  for (char c : value)
    if (!allowed(c)) return {};
  return std::string(value);
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isVersionChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }
bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string editorURL() { return "http://" + shell::listenAddress() + "/"; }

// The window a start asks for, on whichever copy serves the listen address.
struct Window {
  std::string path;
  int width;
  int height;
  bool fullScreen;
};

Window windowFor(Mode mode) {
  if (mode == Mode::screen) return {"/?screen=1", 1600, 900, true};
  return {"/", 1400, 900, false};
}

bool openWindow(const Window& w) {
  return shell::openApp("http://" + shell::listenAddress() + w.path, w.width, w.height, true,
                        w.fullScreen);
}

// Ends the process at once: nothing is flushed or waited for.
[[noreturn]] void quitNow() { std::_Exit(0); }

void openFirstWindow(const Window& w) {
  std::this_thread::sleep_for(kWindowDelay);
  if (openWindow(w)) return;
  // The address still went to the system's default browser, if there is one;
  // the user must know where the board is in case nothing opened.
  platform::messageBox(shell::app().appTitle, std::string(service::messages::kNoBrowser) +
                                                  "http://" + shell::listenAddress() + w.path);
}

// The site channel's routes for the service's table.
service::SiteRoutes siteRoutes() {
  return {.news = site::newsRoute, .remote = [](http::Request& req, const site::ReadBody& read) {
            return site::remoteRoute(req, read);
          }};
}

}  // namespace

service::OutputRoutes outputRoutes() {
  return {outputs::kitRoute, outputs::printRoute, outputs::pdfRoute, outputs::docxRoute};
}

Mode modeOf(const std::vector<std::string>& args) {
  Mode mode = Mode::editor;
  for (const auto& a : args) {
    if (a == "--screen") mode = Mode::screen;
    if (a == "--quit") mode = Mode::quit;
  }
  return mode;
}

Probe recognise(std::string_view page) {
  Probe p;
  if (after(page, "data-app=\"", isLetter) != shell::app().appId) return p;
  p.found = true;
  p.version = after(page, "data-version=\"", isVersionChar);
  p.token = after(page, "var TOKEN = \"", isLowerHex);
  return p;
}

Probe probe(const std::string& address) {
  auto reply = http::request(address, "GET", "/", {}, "", kProbeLimit, kProbeBody);
  if (!reply.ok) return {};
  return recognise(reply.body);
}

void askToQuit(const std::string& address, const std::string& token) {
  http::request(address, "POST", "/api/quit",
                {{"X-Token", token}, {"Content-Type", "application/json"}}, "{}", kProbeLimit,
                4096);
}

StopResult stopRunning() {
  const auto& id = shell::app();
  const std::string loopback = "127.0.0.1";
  const std::string address = loopback + ":" + std::to_string(id.appPort);
  Probe other = probe(address);
  if (!other.found) return kNoneRunning;
  if (other.token.empty()) return kStillRunning;
  askToQuit(address, other.token);
  for (int i = 0; i < kTakeOverTries; ++i) {
    std::this_thread::sleep_for(kTakeOverPause);
    // Bound for a moment only: the port is free for whoever starts next.
    if (http::listen(loopback, id.appPort)) return kStopped;
  }
  return kStillRunning;
}

void run(Mode mode) {
  const auto& id = shell::app();
  const Window window = windowFor(mode);
  const std::string loopback = "127.0.0.1";
  shell::setListenAddress(loopback + ":" + std::to_string(id.appPort));
  auto listener = http::listen(loopback, id.appPort);
  if (!listener) {
    Probe other = probe(shell::listenAddress());
    if (other.found && other.version == id.appVersion) {
      // The same version already serves: it gets one more window, and this
      // process ends without serving.
      openWindow(window);
      return;
    }
    if (other.found && !other.token.empty()) {
      askToQuit(shell::listenAddress(), other.token);
      for (int i = 0; i < kTakeOverTries && !listener; ++i) {
        std::this_thread::sleep_for(kTakeOverPause);
        listener = http::listen(loopback, id.appPort);
      }
    }
    if (!listener) {
      listener = http::listen(loopback, 0);
      if (!listener) {
        platform::messageBox(id.appTitle, std::string(service::messages::kCannotStart));
        return;
      }
      shell::setListenAddress(loopback + ":" + std::to_string(listener->port()));
    }
  }

  std::string line = std::string(service::messages::kServing) + editorURL() +
                     std::string(service::messages::kServingFolder) +
                     platform::utf8(shell::configDir()) + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  std::thread(openFirstWindow, window).detach();
  auto handle = service::handler(quitNow, outputRoutes(), siteRoutes());
  std::thread([] { shell::watchWindows(quitNow); }).detach();
  http::serve(*listener, handle, kHeaderTimeout);
}

}  // namespace startup
