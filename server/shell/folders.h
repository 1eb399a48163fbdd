// Where the program keeps its files. Every call asks the system again; no
// answer is kept.
#pragma once

#include <filesystem>

namespace shell {

// Folder AppID in the roaming application-data folder (the temporary folder
// when the system names none). Not created here.
std::filesystem::path configDir();
// Folder AppID in the local application-data folder (same fall-back).
std::filesystem::path localDir();
// The user's Documents folder: documentsIn() of what the system says.
std::filesystem::path documentsDir();
// The Documents folder the system names when it names one, else "Documents"
// in the home folder, else "Documents" in the temporary folder: always an
// absolute path, never one relative to wherever the program was started.
std::filesystem::path documentsIn(const std::filesystem::path& systemDocs,
                                  const std::filesystem::path& home,
                                  const std::filesystem::path& temp);
// Folder DocsFolder in documentsDir(), as a path only.
std::filesystem::path outputPath();
// outputPath(), created with its parents on every call; a failure to create
// it is ignored.
std::filesystem::path outputDir();
// Folder "backups" in configDir().
std::filesystem::path backupDir();
// File "data.json" in configDir().
std::filesystem::path dataPath();

}  // namespace shell
