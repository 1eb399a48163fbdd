// The program's identity record, its page token and fresh identifiers.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Fixed at build time apart from the embedded texts and pictures, which main()
// puts in before run() starts; read-only afterwards.
struct AppIdentity {
  std::string AppID = "Pardelo";
  std::string SiteSlug = "drovane";
  std::string AppTitle = "Melvora";
  std::string AppVersion = "1.2.1";
  int AppPort = 47893;
  std::string DocsFolder = "Melvora";
  std::string BoardExt = ".nelka";
  std::string_view MainPage;
  std::string_view CoreScript;
  std::string_view Emblem;
  std::string_view Logo;
};

// The one record of the process. main() fills it before anything reads it.
AppIdentity& app();

// The page token: 48 lowercase hexadecimal digits made once per process from
// 24 random bytes. Never written to disk.
const std::string& token();

// 48 fresh hexadecimal digits; called once, for token().
std::string newToken();

// 20 fresh lowercase hexadecimal digits from 10 random bytes; names media
// files and print jobs.
std::string newID();

// Lowercase hexadecimal of the bytes, the high half of each byte first.
std::string hex(const unsigned char* bytes, std::size_t n);

// "127.0.0.1:" and the port the program listens on. Set by run() before
// serving begins; every request's Host header must equal it.
const std::string& listenAddress();
void setListenAddress(std::string address);

// Compares two texts in time that does not depend on where they first differ;
// texts of different length never match.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace shell
