#include "makersite/phone.h"

#include "makersite/keys.h"
#include "makersite/phone_files.h"
#include "makersite/statics.h"

namespace site {
namespace {

constexpr std::string_view kPrefix = "/board/";

struct PhoneFiles {
  StaticFile page;
  StaticFiles parts;  // by their name under /board/
};

// Made once, on first use: the files and their ETags. Every one of them is
// asked for again each time, so that a new page never runs an old script.
const PhoneFiles& files() {
  static const PhoneFiles all = [] {
    PhoneFiles f{staticFile(std::string(phonefiles::page), "board.html", true), {}};
    f.parts.emplace("core.js", staticFile(std::string(phonefiles::coreScript), "core.js", true));
    f.parts.emplace("board.js", staticFile(std::string(phonefiles::script), "board.js", true));
    f.parts.emplace("board.css", staticFile(std::string(phonefiles::style), "board.css", true));
    return f;
  }();
  return all;
}

}  // namespace

std::optional<http::Reply> phoneRoute(const http::Request& req) {
  if (!req.path.starts_with(kPrefix)) return std::nullopt;
  std::string rest = req.path.substr(kPrefix.size());
  // An identifier never holds a dot, so no board address is a file's name.
  if (isId(rest)) return sendFile(files().page, req);
  auto it = files().parts.find(rest);
  if (it == files().parts.end()) return std::nullopt;
  return sendFile(it->second, req);
}

}  // namespace site
