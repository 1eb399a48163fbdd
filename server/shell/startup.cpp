/*
 * Gets the program serving on its fixed port, or gives way to a copy that already does. If the
 * port is taken, run() fetches the page served there and recognises it by its marks: the same
 * version gets another window, a different one is asked to quit, and failing that a port chosen by
 * the system is used. The address must be settled before the window, the handler and the watchdog
 * start, since serving then occupies the calling thread.
 */
#include "shell/startup.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <thread>

#include "platform/platform.h"
#include "service/http.h"
#include "service/router.h"
#include "shell/browser.h"
#include "shell/identity.h"
#include "shell/liveness.h"

namespace shell {
namespace {

constexpr auto kProbeLimit = std::chrono::seconds(3);
constexpr std::size_t kProbeBody = 8u << 20;
// 40 tries at 250 ms apart wait about 10 seconds in all for the port to come free.
constexpr int kTakeOverTries = 40;
constexpr auto kTakeOverPause = std::chrono::milliseconds(250);
constexpr auto kWindowDelay = std::chrono::milliseconds(150);
constexpr auto kHeaderTimeout = std::chrono::seconds(10);

// Gives the first group, or an empty string when nothing matches, so a missing version or token
// shows as empty.
std::string capture(const std::string& text, const std::regex& pattern) {
  std::smatch m;
  return std::regex_search(text, m, pattern) ? m[1].str() : std::string();
}

std::string editorURL() { return "http://" + listenAddress() + "/"; }

// Ends the process at once: nothing is flushed or waited for.
[[noreturn]] void quitNow() { std::_Exit(0); }

}  // namespace

Probe recognise(const std::string& page) {
  static const std::regex appPattern(R"re(data-app="([A-Za-z]+)")re");
  static const std::regex versionPattern(R"re(data-version="([0-9.]+)")re");
  static const std::regex tokenPattern(R"re(var TOKEN = "([0-9a-f]+)")re");
  Probe p;
  // Another program's page leaves found false, and its version and token are not read.
  if (capture(page, appPattern) != app().AppID) return p;
  p.found = true;
  p.version = capture(page, versionPattern);
  p.token = capture(page, tokenPattern);
  return p;
}

Probe running(const std::string& address) {
  auto reply = service::request(address, "GET", "/", {}, "", kProbeLimit, kProbeBody);
  if (!reply.ok) return {};
  return recognise(reply.body);
}

// The reply is ignored; run() learns the outcome from whether the port comes free.
void askToQuit(const std::string& address, const std::string& token) {
  service::request(address, "POST", "/api/quit",
                   {{"X-Token", token}, {"Content-Type", "application/json"}}, "{}", kProbeLimit,
                   4096);
}

void run() {
  const std::string loopback = "127.0.0.1";
  // Set before listening, because running() and editorURL() need the address even when the port is
  // taken.
  setListenAddress(loopback + ":" + std::to_string(app().AppPort));
  auto listener = service::listen(loopback, app().AppPort);
  if (!listener) {
    Probe other = running(listenAddress());
    if (other.found && other.version == app().AppVersion) {
      // The same version already serves: it gets one more window, and this
      // process ends without serving.
      openApp(editorURL(), 1400, 900, true);
      return;
    }
    if (other.found && !other.token.empty()) {
      askToQuit(listenAddress(), other.token);
      for (int i = 0; i < kTakeOverTries && !listener; ++i) {
        // Pausing comes first: quitRoute answers and then waits 300 ms, so a try at 250 ms can
        // still find the port held.
        std::this_thread::sleep_for(kTakeOverPause);
        listener = service::listen(loopback, app().AppPort);
      }
    }
    if (!listener) {
      // Port 0 lets the system pick a free one; the address is then rewritten with the real port,
      // or the host guard would refuse the window's requests.
      listener = service::listen(loopback, 0);
      if (!listener) {
        platform::messageBox(app().AppTitle, "התוכנה לא הצליחה להיפתח. נסו להפעיל מחדש את המחשב.");
        return;
      }
      setListenAddress(loopback + ":" + std::to_string(listener->port()));
    }
  }

  std::thread([url = editorURL()] {
    std::this_thread::sleep_for(kWindowDelay);
    openApp(url, 1400, 900, true);
  }).detach();
  auto handle = service::handler(quitNow);
  std::thread([] { watchWindows(quitNow); }).detach();
  service::serve(*listener, handle, kHeaderTimeout);
}

}  // namespace shell
