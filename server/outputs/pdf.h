// PDF files made by the browser: the print page of a job, printed to a file
// by the browser started without a window.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "http/message.h"
#include "outputs/route.h"

namespace outputs {

// The longest one export may run the browser: two minutes. A test build
// (MELVORA_TEST_HOOKS) takes MELVORA_PDF_LIMIT_MS from the environment
// instead when it is set, so that a hanging browser can be tested quickly.
std::chrono::milliseconds browserLimit();

// Whether the file is a whole PDF: at least 500 bytes, beginning with "%PDF-"
// and ending with "%%EOF" (white space may follow it).
bool wholePDF(const std::filesystem::path& file);

// Prints the page at url to the file target with the browser of
// shell::browserPath(), started without a window, on the profile folder
// "print" in localDir(). The browser writes to target + ".part", created
// first exclusively after any leftover of that name is removed (no saved
// file ever ends in ".part", so the name belongs to this export alone); that
// file becomes target only when it is a whole PDF. One export runs the
// browser at a time (printLock, never held with another lock): browsers on
// one profile folder at once refuse to start. Fails with kPDFNoBrowser, with
// kPDFFailed when the browser made no whole PDF within browserLimit(), or
// with the system's text when the finished file cannot be moved to target;
// the temporary file is gone on every failure. target itself is not touched
// on failure.
std::expected<void, std::string> printPDF(const std::string& url,
                                          const std::filesystem::path& target);

// /api/pdf: {"name", "data", "parts"} becomes a job whose print page is
// printed to a new file name.pdf in the output folder (safeName, freePath),
// which is then opened; answers {"path"}. The program counts as busy from
// after the body is read until the reply, on every path. A failed export
// leaves no file behind. Fails with the reader's sentence, printPDF's, or
// kPDFFailed when no file name can be claimed.
Result pdfRoute(http::Request& req, const ReadBody& read);

}  // namespace outputs
