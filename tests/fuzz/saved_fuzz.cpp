// The names of saved files on arbitrary names from the page: what safeName
// gives, and freePath claiming that name in a folder that already holds files.
#include "common/files.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;

constexpr std::string_view kFallback = "Melvora";
constexpr std::string_view kExtensions[] = {".csv", ".nelka"};

// Files that are in the folder before every claim, each holding its own name.
constexpr std::string_view kKept[] = {"Melvora.csv", "Melvora (2).csv", "a.csv",
                                      "a (2).nelka", "AUX (2).txt.csv", "x y.nelka"};
fs::path folder;

bool forbidden(unsigned char c) {
  return c < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
}

void checkName(std::string_view name, const std::string& safe) {
  require(!safe.empty(), "a name is never empty");
  for (unsigned char c : safe) require(!forbidden(c), "no forbidden character");
  require(safe.front() != ' ', "no space at the start");
  require(safe.find("  ") == std::string::npos, "single spaces only");
  // Only the cut to 60 code points may leave a dot or space at the end (the
  // extension follows it); a name that ends so was cut.
  bool endsLoose = safe.back() == '.' || safe.back() == ' ';
  auto count = fuzz::codePoints(safe);
  if (fuzz::validUTF8(name)) {
    require(count.has_value(), "valid UTF-8 in, valid UTF-8 out");
    require(*count <= 60, "at most 60 code points");
    require(!endsLoose || *count == 60, "no dot or space at the end but after the cut");
  }
  if (!endsLoose) require(common::safeName(safe, kFallback) == safe, "a safe name stays as it is");
}

// Claims two files for the name: each is new, in the folder, and empty, and
// none of the files that were there changes.
void checkClaims(const std::string& base, std::string_view extension) {
  fs::path claimed[2];
  for (fs::path& path : claimed) {
    auto got = common::freePath(folder, base, extension);
    require(got.has_value(), "a safe name can always be claimed");
    path = *got;
    require(path.parent_path() == folder, "the claim is in the folder");
    for (std::string_view kept : kKept) require(path.filename() != kept, "never an existing file");
    require(fs::file_size(path) == 0, "a claimed file is new and empty");
  }
  require(claimed[0] != claimed[1], "two claims get two files");
  for (std::string_view kept : kKept)
    require(common::readFile(folder / kept) == std::string(kept),
            "existing files stay as they were");
  for (const fs::path& path : claimed) fs::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = fs::temp_directory_path() / ("melvora-fuzz-saved-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (std::string_view kept : kKept) std::ofstream(folder / kept, std::ios::binary) << kept;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view extension = kExtensions[data[0] % 2];
  std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string safe = common::safeName(name, kFallback);
  checkName(name, safe);
  checkClaims(safe, extension);
  return 0;
}
