/*
 * Reads a content folder into a map from request path to file, and answers requests from that map.
 * loadContent gathers problems from the check and from its own walk, and gives a map only when
 * there are none. Content holds the current map behind a shared pointer: replace swaps the
 * pointer, while serve copies it under the lock and then works without the lock. Type, ETag and
 * page flag are settled once in staticFile, so sendFile only has to turn them into headers.
 */
#include "makersite/statics.h"

#include <array>
#include <utility>

#include "common/files.h"
#include "makersite/check.h"
#include "makersite/messages.h"
#include "makersite/reply.h"

namespace site {
namespace {

// A file of exactly 8,388,608 bytes still passes, since only larger ones are refused.
constexpr std::uintmax_t kFileMax = 8 << 20;

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".exe", "application/vnd.microsoft.portable-executable"},
}};

// Matches by lowercase ending. An empty result marks an unknown kind, which loadContent leaves
// out.
std::string_view typeOf(std::string_view name) {
  for (auto [ext, type] : kTypes)
    if (name.ends_with(ext)) return type;
  return {};
}

bool isServedName(std::string_view rel) {
  if (rel.empty()) return false;
  // True at the start and after each slash, so "apps/.git" is refused while "app-1.2.exe" passes.
  bool partStart = true;
  for (char c : rel) {
    if (c == '/') {
      partStart = true;
      continue;
    }
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok || (partStart && c == '.')) return false;
    partStart = false;
  }
  return true;
}

// FNV-1a over the bytes: an ETag only has to change when they do.
std::string etagOf(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  // Two quotes, 16 padded hex digits and the terminator take 19 bytes.
  char out[24];
  std::snprintf(out, sizeof out, "\"%016llx\"", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace

StaticFile staticFile(std::string bytes, std::string_view name, bool fresh) {
  StaticFile f{std::move(bytes), std::string(typeOf(name)), "", name.ends_with(".html"), fresh};
  // Hashes f.bytes because the parameter has already been moved from.
  f.etag = etagOf(f.bytes);
  return f;
}

http::Reply sendFile(const StaticFile& f, const http::Request& req, int status) {
  if (req.method != "GET" && req.method != "HEAD") {
    http::Reply r = errorReply(405, messages::kMethod);
    r.headers.push_back({"Allow", "GET, HEAD"});
    return r;
  }
  http::Reply r{status, {{"Content-Type", f.type}, {"ETag", f.etag}}, {}};
  r.headers.push_back({"Cache-Control", f.fresh ? "no-cache" : "public, max-age=3600"});
  addCommonHeaders(r);
  if (f.page) addPageHeaders(r);
  // Only a 200 can become a 304: the 404 page must keep its status even when the client holds its
  // tag. The quotes are part of the stored tag and so of the comparison.
  if (status == 200 && req.header("If-None-Match") == f.etag) {
    r.status = 304;
    return r;
  }
  r.body = f.bytes;
  return r;
}

std::expected<StaticFiles, std::vector<std::string>> loadContent(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  // The walk goes on after failed checks, so that one run reports all the problems it can find.
  std::vector<std::string> problems = checkContent(dir);
  StaticFiles files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string rel = it->path().lexically_relative(dir).generic_string();
    std::string_view type = typeOf(rel);
    // Such files are skipped without a problem being noted, so they do not stop the load.
    if (!isServedName(rel) || type.empty()) continue;
    if (it->file_size() > kFileMax) {
      problems.push_back(rel + ": larger than 8 MiB; let the reverse proxy serve it");
      continue;
    }
    auto bytes = common::readFile(it->path());
    if (!bytes) {
      problems.push_back(rel + ": cannot be read");
      continue;
    }
    bool fresh = rel.ends_with(".html") || rel.ends_with(".json");
    files.emplace("/" + rel, staticFile(std::move(*bytes), rel, fresh));
  }
  // An error from opening or advancing the walk ends the loop and lands here, so a partly read
  // folder is never returned.
  if (ec) problems.push_back(dir.string() + ": " + ec.message());
  if (!problems.empty()) return std::unexpected(problems);
  return files;
}

void Content::replace(StaticFiles files) {
  // The map is wrapped before the lock is taken. Requests that already copied the old pointer keep
  // the old map alive until they finish.
  auto fresh = std::make_shared<const StaticFiles>(std::move(files));
  std::lock_guard hold(lock_);
  files_ = std::move(fresh);
}

http::Reply Content::serve(const http::Request& req) const {
  std::shared_ptr<const StaticFiles> files;
  {
    std::lock_guard hold(lock_);
    files = files_;
  }
  if (req.method != "GET" && req.method != "HEAD") {
    http::Reply r = errorReply(405, messages::kMethod);
    r.headers.push_back({"Allow", "GET, HEAD"});
    return r;
  }
  std::string path = req.path == "/" ? "/index.html" : req.path;
  auto it = files->find(path);
  // The exact path wins; otherwise "/about" is tried as "/about.html".
  if (it == files->end()) it = files->find(path + ".html");
  int status = 200;
  if (it == files->end()) {
    it = files->find("/404.html");
    if (it == files->end()) return errorReply(404, messages::kNotFound);
    status = 404;
  }
  http::Reply r = sendFile(it->second, req, status);
  if (path.ends_with(".exe")) r.headers.push_back({"Content-Disposition", "attachment"});
  return r;
}

}  // namespace site
