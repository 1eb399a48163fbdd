/*
 * Turns a posted name and content into a new file in the output folder and replies with its path.
 * Both routes read the body, go through saveNew, and involve the system's shell only once the
 * write has succeeded.
 */
#include "service/saved.h"

#include "common/files.h"
#include "platform/platform.h"
#include "service/messages.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/windows.h"

namespace service {
namespace fs = std::filesystem;

namespace {

std::string pathReply(const fs::path& path) {
  return common::dumpJSON({{"path", platform::utf8(path)}});
}

// Claims a new file for the name and writes the bytes into it.
std::expected<fs::path, std::string> saveNew(std::string_view name, std::string_view extension,
                                             std::string_view bytes) {
  auto path = common::freePath(shell::outputDir(), common::safeName(name, shell::app().appTitle),
                               extension);
  // The order matters: path is dereferenced only when a free name was found.
  if (!path || !common::writeFileNew(*path, bytes, false)) return fail(messages::kSaveFailed);
  return path;
}

}  // namespace

APIResult backupFileRoute(Request& req) {
  std::string name;
  common::RawJSON data;
  if (auto read = readJSON(req, {{"name", &name}, {"data", &data}}); !read)
    return std::unexpected(read.error());
  // Writes the raw text of the data member, with no re-serialising here.
  auto path = saveNew(name, shell::app().boardExt, data.text);
  if (!path) return std::unexpected(path.error());
  shell::selectInFolder(*path);
  return pathReply(*path);
}

APIResult csvRoute(Request& req) {
  std::string name, text;
  if (auto read = readJSON(req, {{"name", &name}, {"text", &text}}); !read)
    return std::unexpected(read.error());
  // The three bytes mark the text as UTF-8, which spreadsheet programs such as Excel rely on to
  // show Hebrew correctly. Empty text still gives a three-byte file.
  auto path = saveNew(name, ".csv", "\xEF\xBB\xBF" + text);
  if (!path) return std::unexpected(path.error());
  shell::openFile(*path);
  return pathReply(*path);
}

}  // namespace service
