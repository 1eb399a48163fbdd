/*
 * Stores, serves and deletes uploaded files in one folder, whose path each route's handler keeps
 * for itself. An upload takes its extension from the media type in its data address and its base
 * name from shell::newID. Serving and deleting take the name from the request, and isMediaName has
 * to accept it before it is joined to the folder.
 */
#include "service/media.h"

#include <string>

#include "common/base64.h"
#include "common/files.h"
#include "http/sendfile.h"
#include "platform/platform.h"
#include "service/messages.h"
#include "shell/token.h"

namespace service {
namespace fs = std::filesystem;

namespace {

struct MediaType {
  std::string_view type;
  std::string_view extension;
};

// Uploads, the name check and the served Content-Type all read this table, so a new row takes
// effect in all three.
constexpr MediaType kTypes[] = {
    {"image/jpeg", ".jpg"}, {"image/png", ".png"},       {"image/webp", ".webp"},
    {"image/gif", ".gif"},  {"application/pdf", ".pdf"},
};

constexpr std::string_view kPrefix = "/media/";

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isMediaName(std::string_view name) {
  // Splitting at the first dot makes abcdef.png.gif fail, since its extension would be .png.gif.
  size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot < 6 || dot > 40) return false;
  for (size_t i = 0; i < dot; ++i)
    if (!isLowerOrDigit(name[i])) return false;
  std::string_view extension = name.substr(dot);
  for (const auto& t : kTypes)
    if (extension == t.extension) return true;
  return false;
}

std::string_view mediaExtension(std::string_view type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.extension;
  return {};
}

std::string_view mediaContentType(std::string_view name) {
  for (const auto& t : kTypes)
    if (name.ends_with(t.extension)) return t.type;
  return "application/octet-stream";
}

Route mediaFilesRoute(fs::path folder) {
  return [folder = std::move(folder)](Request& req) {
    // The path must be at least as long as kPrefix, or substr throws; the prefix itself is not
    // compared here.
    std::string_view name = std::string_view(req.path).substr(kPrefix.size());
    // The path is matched as sent, before any percent-decoding, so no
    // encoded dot or slash can reach another folder.
    if (!isMediaName(name)) return http::notFound();
    return http::sendFile(req, folder / platform::pathOf(name), mediaContentType(name),
                          {{"Cache-Control", "max-age=86400"}});
  };
}

APIWork mediaPutRoute(fs::path folder) {
  return [folder = std::move(folder)](Request& req) -> APIResult {
    common::TextView data;
    if (auto read = readJSON(req, {{"data", &data}}); !read) return std::unexpected(read.error());
    std::string_view address = data.view;
    size_t comma = address.find(',');
    if (!address.starts_with("data:") || comma == std::string::npos)
      return fail(messages::kBadFile);
    // For data:image/png;base64,... the comma is at 21, so this takes 16 characters,
    // image/png;base64, and the next line cuts them to image/png. The starts_with check puts the
    // comma at 5 or later, so the subtraction cannot wrap.
    std::string_view type = address.substr(5, comma - 5);
    type = type.substr(0, type.find(';'));
    std::string_view extension = mediaExtension(type);
    if (extension.empty()) return fail(messages::kMediaKinds);
    auto bytes = common::base64Decode(address.substr(comma + 1));
    if (!bytes || bytes->empty()) return fail(messages::kBadFile);
    if (bytes->size() > kMediaLimit) return fail(messages::kMediaTooLarge);
    std::error_code ec;
    // The error is not looked at here; the write below decides whether the upload succeeds.
    fs::create_directories(folder, ec);
    std::string name = shell::newID() + std::string(extension);
    // Exclusive, so that even a repeated random name could never replace a
    // stored picture.
    if (!common::writeFileNew(folder / name, *bytes, true)) return fail(messages::kSaveFailed);
    return common::dumpJSON({{"file", name}});
  };
}

APIWork mediaDelRoute(fs::path folder) {
  return [folder = std::move(folder)](Request& req) -> APIResult {
    std::string file;
    // A body without the member leaves file empty, which isMediaName refuses.
    if (!readJSON(req, {{"file", &file}}) || !isMediaName(file)) return fail(messages::kNotFound);
    std::error_code ec;
    // Passing ec keeps remove from throwing.
    fs::remove(folder / platform::pathOf(file), ec);
    return "";
  };
}

}  // namespace service
