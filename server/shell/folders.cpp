/*
 * Builds the program's paths from the system's folders and the names in the identity record, so
 * that record must be filled first. Private files hang from appFolderIn, the user's own from
 * documentsIn. Of these functions, only outputDir creates anything.
 */
#include "shell/folders.h"

#include "platform/platform.h"
#include "shell/identity.h"

namespace shell {
namespace fs = std::filesystem;

namespace {

fs::path appFolderIn(const fs::path& base) {
  fs::path root = base.empty() ? platform::tempDir() : base;
  return (root / app().appId).lexically_normal();
}

}  // namespace

fs::path configDir() { return appFolderIn(platform::roamingDataDir()); }
fs::path localDir() { return appFolderIn(platform::localDataDir()); }

// Depends on its arguments alone: an empty systemDocs with home "/home/a" gives
// "/home/a/Documents".
fs::path documentsIn(const fs::path& systemDocs, const fs::path& home, const fs::path& temp) {
  if (!systemDocs.empty()) return systemDocs.lexically_normal();
  const fs::path& root = home.empty() ? temp : home;
  return (root / "Documents").lexically_normal();
}

fs::path documentsDir() {
  return documentsIn(platform::documentsDir(), platform::homeDir(), platform::tempDir());
}

fs::path outputPath() { return documentsDir() / app().docsFolder; }

fs::path outputDir() {
  fs::path dir = outputPath();
  // New folders get the usual 0755 under the user's umask; existing ones
  // keep whatever the user gave them.
  std::error_code ec;
  // The error_code overload does not throw, so the path is returned even when creation fails.
  fs::create_directories(dir, ec);
  return dir;
}

fs::path backupDir() { return configDir() / "backups"; }
fs::path dataPath() { return configDir() / "data.json"; }

}  // namespace shell
