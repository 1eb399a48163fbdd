#include "service/media.h"

#include <regex>
#include <string>

#include "platform/platform.h"
#include "service/base64.h"
#include "service/files.h"
#include "service/json.h"
#include "service/sendfile.h"
#include "shell/identity.h"

namespace service {
namespace fs = std::filesystem;

namespace {

struct MediaType {
  std::string_view type;
  std::string_view extension;
};

constexpr MediaType kTypes[] = {
    {"image/jpeg", ".jpg"}, {"image/png", ".png"},       {"image/webp", ".webp"},
    {"image/gif", ".gif"},  {"application/pdf", ".pdf"},
};

constexpr std::string_view kPrefix = "/media/";

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace

bool mediaName(std::string_view name) {
  static const std::regex kPattern(R"([a-z0-9]{6,40}\.(jpg|png|webp|gif|pdf))");
  return std::regex_match(name.begin(), name.end(), kPattern);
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

Route mediaFiles(fs::path folder) {
  return [folder = std::move(folder)](Request& req) {
    std::string_view name = std::string_view(req.path).substr(kPrefix.size());
    // The path is matched as sent, before any percent-decoding, so no
    // encoded dot or slash can reach another folder.
    if (!mediaName(name)) return plainText(404, "404 page not found");
    return sendFile(req, folder / platform::pathOf(name), mediaContentType(name),
                    {{"Cache-Control", "max-age=86400"}});
  };
}

APIWork mediaPut(fs::path folder) {
  return [folder = std::move(folder)](Request& req) -> APIResult {
    std::string data;
    if (auto read = readJSON(req, {{"data", &data}}); !read) return std::unexpected(read.error());
    size_t comma = data.find(',');
    if (!data.starts_with("data:") || comma == std::string::npos) return fail("הקובץ לא תקין");
    std::string_view type = std::string_view(data).substr(5, comma - 5);
    type = type.substr(0, type.find(';'));
    std::string_view extension = mediaExtension(type);
    if (extension.empty()) return fail("אפשר להוסיף תמונות (JPG, PNG) או קובץ PDF");
    auto bytes = base64Decode(std::string_view(data).substr(comma + 1));
    if (!bytes || bytes->empty()) return fail("הקובץ לא תקין");
    if (bytes->size() > kMediaLimit) return fail("הקובץ גדול מ-25MB");
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string name = shell::newID() + std::string(extension);
    // Exclusive, so that even a repeated random name could never replace a
    // stored picture.
    if (!writeFileNew(folder / name, *bytes, true)) return fail("השמירה לא הצליחה");
    return dumpJSON({{"file", name}});
  };
}

APIWork mediaDel(fs::path folder) {
  return [folder = std::move(folder)](Request& req) -> APIResult {
    std::string file;
    if (!readJSON(req, {{"file", &file}}) || !mediaName(file)) return fail("לא נמצא");
    std::error_code ec;
    fs::remove(folder / platform::pathOf(file), ec);
    return "";
  };
}

}  // namespace service
