/*
 * Turns print requests into stored jobs and serves the pages that show them. printRoute stores the
 * body's data and parts, then opens a window on an address carrying the job's identifier; the
 * request for that address comes to kitRoute, which looks the job up and fills the page template.
 * The two routes share only the job table, so a job has to be added before its address is opened.
 */
#include "outputs/print.h"

#include <thread>

#include "common/page.h"
#include "outputs/messages.h"
#include "shell/identity.h"
#include "shell/windows.h"

namespace outputs {
namespace {

// The first value of the query member `name`, empty when absent. Job
// identifiers are plain hexadecimal, so nothing needs decoding.
std::string_view queryValue(std::string_view query, std::string_view name) {
  // For "auto=1&job=ab" the first pass compares "auto" and drops seven characters, and the second
  // returns "ab".
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace

bool readParts(std::string_view raw, std::optional<std::vector<std::string>>& parts) {
  parts.reset();
  if (raw.empty() || raw == "null") return true;
  std::vector<std::string> list;
  bool ok = common::parseArray(raw, [&](std::string_view element) {
    // A number or null inside the list stops the parse, and parts then stays empty rather than
    // holding half a list.
    if (!element.starts_with('"')) return false;
    list.push_back(common::unescape(element));
    return true;
  });
  if (ok) parts = std::move(list);
  return ok;
}

std::string kitPage(const Job& job) {
  const auto& id = shell::app();
  // The template holds no other placeholder of the shared pieces.
  common::PagePieces pieces{};
  pieces.coreScript = id.coreScript;
  pieces.logo = id.logo;
  return common::fillPage(id.kitPage, pieces, job.data, job.parts);
}

Result printRoute(http::Request& req, const ReadBody& read) {
  common::RawJSON data;
  common::RawView partsText;
  std::optional<std::vector<std::string>> parts;
  if (auto ok = read(req, {{"data", &data}, {"parts", &partsText}},
                     [&] { return readParts(partsText.text, parts); });
      !ok)
    return std::unexpected(ok.error());
  std::optional<std::string> kept;
  if (!data.text.empty()) kept = std::move(data.text);
  std::string job = jobs().add(std::move(kept), std::move(parts));
  std::string url = "http://" + shell::listenAddress() + "/kit?auto=1&job=" + job;
  // The url is captured by copy because the detached thread can outlive this call.
  std::thread([url] { shell::openApp(url, 1000, 800, true); }).detach();
  return "";
}

http::Reply kitRoute(http::Request& req) {
  auto job = jobs().get(std::string(queryValue(req.query, "job")));
  if (!job) return http::plainText(404, messages::kJobGone);
  return http::htmlPage(kitPage(*job));
}

}  // namespace outputs
