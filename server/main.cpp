// Melvora: a synagogue notice board served to the program's own browser
// windows from the loopback address.
#include "platform/platform.h"
#include "service/assets.h"
#include "shell/identity.h"
#include "shell/token.h"
#include "startup.h"

int main(int argc, char** argv) {
  auto& id = shell::app();
  id.mainPage = assets::mainPage;
  id.kitPage = assets::kitPage;
  id.coreScript = assets::coreScript;
  id.emblem = assets::emblem;
  id.logo = assets::logo;
#ifdef MELVORA_SITE_FROM_ENV
  // The tests' build talks to a maker's site that the test starts on
  // loopback; the program itself has no environment settings.
  if (std::string base = platform::env("MELVORA_SITE_BASE"); !base.empty()) {
    id.siteBase = base;
    id.appsBase = base + "apps";
  }
#endif
  auto mode = startup::modeOf({argv + 1, argv + argc});
  if (mode == startup::Mode::quit) return startup::stopRunning();
  shell::token();  // made now, before any task can ask for it
  startup::run(mode);
  return 0;
}
