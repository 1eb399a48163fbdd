/*
 * Holds the identity record and the listen address as function-local statics, each built on first
 * use, so callers do not depend on the initialisation order of globals.
 */
#include "shell/identity.h"

namespace shell {
namespace {

std::string& address() {
  static std::string value;
  return value;
}

}  // namespace

AppIdentity& app() {
  static AppIdentity record = [] {
    AppIdentity id;
    id.appVersion = MELVORA_VERSION;
    id.siteBase = MELVORA_SITE_BASE;
    id.appsBase = MELVORA_APPS_BASE;
    return id;
  }();
  return record;
}

const std::string& listenAddress() { return address(); }
void setListenAddress(std::string a) { address() = std::move(a); }

}  // namespace shell
