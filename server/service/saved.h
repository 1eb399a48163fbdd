// The files saved for the user under Documents: board backup files and CSV
// texts (named by common::safeName and common::freePath).
#pragma once

#include "service/api.h"

namespace service {

// /api/backupfile: saves {"name", "data"} as a new board backup file in the
// output folder and shows it in its folder; answers {"path"}. Fails with
// kBadData or kSaveFailed.
APIResult backupFileRoute(Request& req);

// /api/csv: saves {"name", "text"} as a new CSV file (UTF-8 with a byte order
// mark) in the output folder and opens it; answers {"path"}. Fails with
// kBadData or kSaveFailed.
APIResult csvRoute(Request& req);

}  // namespace service
