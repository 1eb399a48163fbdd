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

// Ends the process at once: nothing is flushed or waited for.
[[noreturn]] void quitNow() { std::_Exit(0); }

void openFirstWindow(const std::string& url) {
  std::this_thread::sleep_for(kWindowDelay);
  if (shell::openApp(url, 1400, 900, true)) return;
  // The address still went to the system's default browser, if there is one;
  // the user must know where the board is in case nothing opened.
  platform::messageBox(shell::app().appTitle, std::string(service::messages::kNoBrowser) + url);
}

}  // namespace

service::OutputRoutes outputRoutes() {
  return {outputs::kitRoute, outputs::printRoute, outputs::pdfRoute, outputs::docxRoute};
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

void run() {
  const auto& id = shell::app();
  const std::string loopback = "127.0.0.1";
  shell::setListenAddress(loopback + ":" + std::to_string(id.appPort));
  auto listener = http::listen(loopback, id.appPort);
  if (!listener) {
    Probe other = probe(shell::listenAddress());
    if (other.found && other.version == id.appVersion) {
      // The same version already serves: it gets one more window, and this
      // process ends without serving.
      shell::openApp(editorURL(), 1400, 900, true);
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
  std::thread(openFirstWindow, editorURL()).detach();
  auto handle = service::handler(quitNow, outputRoutes());
  std::thread([] { shell::watchWindows(quitNow); }).detach();
  http::serve(*listener, handle, kHeaderTimeout);
}

}  // namespace startup
