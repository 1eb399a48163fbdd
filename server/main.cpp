// Melvora: a synagogue notice board served to the program's own browser
// windows from the loopback address.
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
  auto mode = startup::modeOf({argv + 1, argv + argc});
  if (mode == startup::Mode::quit) return startup::stopRunning();
  shell::token();  // made now, before any task can ask for it
  startup::run(mode);
  return 0;
}
