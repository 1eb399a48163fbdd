// Melvora: a synagogue notice board served to the program's own browser
// windows from the loopback address.
#include "assets.h"
#include "shell/identity.h"
#include "shell/startup.h"

int main() {
  auto& id = shell::app();
  id.MainPage = assets::mainPage;
  id.CoreScript = assets::coreScript;
  id.Emblem = assets::emblem;
  id.Logo = assets::logo;
  shell::token();  // made now, before any task can ask for it
  shell::run();
  return 0;
}
