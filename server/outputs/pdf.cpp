#include "outputs/pdf.h"

#include <charconv>
#include <fstream>
#include <mutex>

#include "common/files.h"
#include "outputs/jobs.h"
#include "outputs/messages.h"
#include "outputs/print.h"
#include "platform/platform.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/liveness.h"
#include "shell/windows.h"

namespace outputs {
namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kSmallestPDF = 500;

// Serialises the browser runs of the exports (see printPDF).
std::mutex printLock;

std::unexpected<std::string> fail(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

// Runs the browser over url into out, under printLock. True when it ended by
// itself within the time limit; its exit status tells nothing more, since
// the file is judged on its own.
bool runBrowser(const fs::path& browser, const std::string& url, const fs::path& out) {
  std::vector<std::string> argv = {
      platform::utf8(browser),
      "--headless=new",
      "--disable-gpu",
      "--no-first-run",
      "--no-pdf-header-footer",
      "--user-data-dir=" + platform::utf8(shell::localDir() / "print"),
      "--run-all-compositor-stages-before-draw",
      "--virtual-time-budget=8000",
      "--print-to-pdf=" + platform::utf8(out),
      url,
  };
  for (auto& extra : platform::browserExtraArgs()) argv.push_back(extra);
  std::lock_guard hold(printLock);
  return platform::runWait(argv, browserLimit()) != platform::kTimedOut;
}

}  // namespace

std::chrono::milliseconds browserLimit() {
#ifdef MELVORA_TEST_HOOKS
  std::string text = platform::env("MELVORA_PDF_LIMIT_MS");
  long long ms = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec == std::errc() && end == text.data() + text.size() && ms > 0)
    return std::chrono::milliseconds(ms);
#endif
  return std::chrono::minutes(2);
}

bool wholePDF(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec || size < kSmallestPDF) return false;
  std::ifstream in(file, std::ios::binary);
  char head[5];
  if (!in.read(head, sizeof head) || std::string_view(head, sizeof head) != "%PDF-") return false;
  // The end marker may be followed by a line break or other white space.
  constexpr std::streamoff kTail = 64;
  in.seekg(-kTail, std::ios::end);
  std::string tail(kTail, '\0');
  if (!in.read(tail.data(), kTail)) return false;
  while (!tail.empty() && std::string_view(" \t\r\n\f").find(tail.back()) != std::string::npos)
    tail.pop_back();
  return tail.ends_with("%%EOF");
}

std::expected<void, std::string> printPDF(const std::string& url, const fs::path& target) {
  fs::path browser = shell::browserPath();
  if (browser.empty()) return fail(messages::kPDFNoBrowser);
  fs::path part = target;
  part += ".part";
  // A leftover of an export that was cut short must never pass for this
  // one's result.
  std::error_code ec;
  fs::remove(part, ec);
  if (common::claimFile(part)) return fail(messages::kPDFFailed);
  common::ClaimedFile claimed(part);
  if (!runBrowser(browser, url, part) || !wholePDF(part)) return fail(messages::kPDFFailed);
  if (auto err = platform::replaceFile(part, target))
    return std::unexpected(platform::utf8(target) + ": " + err.message());
  claimed.keep();
  return {};
}

Result pdfRoute(http::Request& req, const ReadBody& read) {
  std::string name;
  common::RawJSON data;
  common::RawView partsText;
  std::optional<std::vector<std::string>> parts;
  if (auto ok = read(req, {{"name", &name}, {"data", &data}, {"parts", &partsText}},
                     [&] { return readParts(partsText.text, parts); });
      !ok)
    return std::unexpected(ok.error());
  shell::BusyMark busy;
  std::optional<std::string> kept;
  if (!data.text.empty()) kept = std::move(data.text);
  std::string job = jobs().add(std::move(kept), std::move(parts));
  auto target =
      common::freePath(shell::outputDir(), common::safeName(name, shell::app().appTitle), ".pdf");
  if (!target) return fail(messages::kPDFFailed);
  common::ClaimedFile claimed(*target);
  // No auto=1 in the address: the page neither prints nor closes itself; the
  // browser's own printing to a file does the work.
  auto printed = printPDF("http://" + shell::listenAddress() + "/kit?job=" + job, *target);
  if (!printed) return std::unexpected(printed.error());
  claimed.keep();
  shell::openFile(*target);
  return common::dumpJSON({{"path", platform::utf8(*target)}});
}

}  // namespace outputs
