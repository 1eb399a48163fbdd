// Melvora: a synagogue notice board served to the program's own browser
// windows from the loopback address.
#include "service/assets.h"
#include "shell/identity.h"
#include "shell/token.h"
#include "startup.h"

int main() {
  auto& id = shell::app();
  id.mainPage = assets::mainPage;
  id.kitPage = assets::kitPage;
  id.coreScript = assets::coreScript;
  id.emblem = assets::emblem;
  id.logo = assets::logo;
  shell::token();  // made now, before any task can ask for it
  startup::run();
  return 0;
}
