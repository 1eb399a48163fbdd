// The content folder: the front page, its stylesheet and pictures, and the
// program's version and announcement files, read into memory whole when the
// site starts (and again on SIGHUP), after the two files have passed
// `check`. A folder whose files do not pass is never served.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace site {

struct StaticFile {
  std::string bytes;
  std::string type;    // Content-Type
  std::string etag;    // a quoted hash of the bytes
  bool page = false;   // an HTML page: sent with the page headers
  bool fresh = false;  // must be asked for again each time (pages and the program's files)
};

// Files by their address path ("/index.html", "/apps/drovane/ads.json").
using StaticFiles = std::map<std::string, StaticFile>;

// A file of these bytes, its kind taken from the name's ending: an HTML page
// is sent with the page headers; a fresh file must be asked for again each
// time (with its ETag), any other may be kept for an hour.
StaticFile staticFile(std::string bytes, std::string_view name, bool fresh);

// Answers a GET or HEAD with the file and the status given, or 304 when
// If-None-Match holds its ETag; any other method gets 405.
http::Reply sendFile(const StaticFile& file, const http::Request& req, int status = 200);

// Reads the folder: every file whose path is made of lowercase letters,
// digits, "-", "_" and "." (no part starting with a dot) and whose kind is
// known (html, css, js, json, txt, png, jpg, svg, webp, ico, woff2, exe), each
// at most 8 MiB. Fails with the problems found, check's among them.
std::expected<StaticFiles, std::vector<std::string>> loadContent(const std::filesystem::path& dir);

// The files being served, swapped whole on a reload.
class Content {
 public:
  explicit Content(StaticFiles files) : files_(std::make_shared<StaticFiles>(std::move(files))) {}
  void replace(StaticFiles files);
  // Answers a GET or HEAD: "/" is /index.html, "/NAME" also /NAME.html; a
  // current ETag in If-None-Match gets 304; anything else 404 (the folder's
  // /404.html when it has one).
  http::Reply serve(const http::Request& req) const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const StaticFiles> files_;
};

}  // namespace site
