// The program's identity record and the address it serves on.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Fixed at build time (the version and the site's addresses by the build's
// settings) apart from the embedded texts and pictures, which main() puts in
// before startup::run() begins; read-only afterwards.
struct AppIdentity {
  std::string appId = "Pardelo";
  std::string siteSlug = "drovane";
  std::string appTitle = "Melvora";
  std::string appVersion;  // the build's version, the project version in CMakeLists.txt
  int appPort = 47893;
  std::string docsFolder = "Melvora";
  std::string boardExt = ".nelka";
  // The maker's site: "https://", the host and a closing "/"; and the folder
  // of the maker's programs on it, without a closing "/".
  std::string siteBase;
  std::string appsBase;
  std::string_view mainPage;
  std::string_view kitPage;
  std::string_view coreScript;
  std::string_view emblem;
  std::string_view logo;
};

// The one record of the process. main() fills it before anything reads it.
AppIdentity& app();

// "127.0.0.1:" and the port the program listens on. Set by startup before
// serving begins; every request's Host header must equal it.
const std::string& listenAddress();
void setListenAddress(std::string address);

}  // namespace shell
