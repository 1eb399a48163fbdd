// The files saved for the user under Documents: board backup files and CSV
// texts, and the two rules every such file follows, safeName and freePath.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "service/api.h"

namespace service {

// A name from the page made fit for a file name (without extension): runs of
// < > : " / \ | ? * and control characters become one space, white space is
// trimmed and shrunk to single spaces, dots and spaces at the end go, and at
// most 60 code points remain. An empty result gives fallback.
std::string safeName(std::string_view name, std::string_view fallback);

// Claims a new file in folder for base + extension, or when that is taken for
// "base (2)extension", "base (3)extension" and so on: the first free name is
// created as an empty file, exclusively, so that two saves at the same moment
// never get the same file and no file is ever replaced. A name Windows gives
// to a device (CON, NUL, COM1, AUX.txt) counts as taken on every system; for
// a base such as "AUX.txt" the number follows the device name instead
// ("AUX (2).txt"), since no number at its end makes it a file name. The
// caller writes the content over it. Fails with the system's text when a
// name can be neither created nor found to exist.
std::expected<std::filesystem::path, std::string> freePath(const std::filesystem::path& folder,
                                                           std::string_view base,
                                                           std::string_view extension);

// /api/backupfile: saves {"name", "data"} as a new board backup file in the
// output folder and shows it in its folder; answers {"path"}. Fails with
// kBadData or kSaveFailed.
APIResult backupFileRoute(Request& req);

// /api/csv: saves {"name", "text"} as a new CSV file (UTF-8 with a byte order
// mark) in the output folder and opens it; answers {"path"}. Fails with
// kBadData or kSaveFailed.
APIResult csvRoute(Request& req);

}  // namespace service
