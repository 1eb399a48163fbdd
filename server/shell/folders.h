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
// The user's Documents folder; "Documents" in the home folder when unknown.
std::filesystem::path documentsDir();
// Folder DocsFolder in documentsDir(), created with its parents on every call;
// a failure to create it is ignored.
std::filesystem::path outputDir();
// Folder "backups" in configDir().
std::filesystem::path backupDir();
// File "data.json" in configDir().
std::filesystem::path dataPath();

}  // namespace shell
