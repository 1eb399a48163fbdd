/*
 * Passes the page's board operations on to the maker's site. remoteRoute reads the body into a
 * RelayAsk, relayRequest checks it and builds the exchange, and relayReply turns the answer into
 * JSON text or a sentence for the user. Each step can end the route with its own sentence, so an
 * operation that fails its checks never reaches the network. The short remoteRoute supplies the
 * real site and platform::fetch to the other one.
 */
#include "site/relay.h"

#include "shell/identity.h"
#include "site/messages.h"

namespace site {
namespace {

using namespace std::chrono_literals;

constexpr auto kRelayLimit = 20s;
constexpr std::size_t kRelayMax = 2 << 20;

bool isFormed(std::string_view text, size_t least, size_t most) {
  if (text.size() < least || text.size() > most) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// All closing slashes go first, so a base with or without one gives the same address.
std::string serviceAddress(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + "/vik/board";
}

std::unexpected<std::string> fail(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

std::string_view trimmed(std::string_view text) {
  // Exactly the four characters JSON counts as white space.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool isBoardID(std::string_view text) { return isFormed(text, 8, 16); }
bool isBoardKey(std::string_view text) { return isFormed(text, 10, 40); }

std::expected<platform::FetchAsk, std::string> relayRequest(const RelayAsk& ask,
                                                            const RelaySite& site) {
  platform::FetchAsk out;
  out.url = serviceAddress(site.base);
  if (ask.op == "get" || ask.op == "put" || ask.op == "delete") {
    // The identifier becomes part of the path, so this check must come before it is appended:
    // letters and digits alone cannot add a slash or a query.
    if (!isBoardID(ask.id) || !isBoardKey(ask.key)) return fail(messages::kBadBoard);
    out.url += "/" + ask.id;
    if (ask.op == "put") {
      out.method = "PUT";
      // The data is inserted byte for byte, so it must already be a JSON value: {"a":1} gives
      // {"src":"pc","data":{"a":1}}. An empty one would break the body; remoteRoute's check
      // refuses it earlier.
      out.body = R"({"src":"pc","data":)" + ask.data.text + "}";
    } else {
      out.method = ask.op == "get" ? "GET" : "DELETE";
    }
  } else if (ask.op == "create") {
    out.method = "POST";
  } else {
    return fail(messages::kUnknownOp);
  }
  out.headers = {{"Content-Type", "application/json"}, {"User-Agent", site.userAgent}};
  // The key travels only in its header, and only when it has the key's form:
  // "create" tests nothing else, and a key holding a line break would add
  // lines to the request.
  if (isBoardKey(ask.key)) out.headers.emplace_back("X-Key", ask.key);
  out.limit = kRelayLimit;
  out.maxBody = kRelayMax;
  return out;
}

Result relayReply(const std::expected<platform::FetchReply, std::string>& answer) {
  if (!answer) return fail(messages::kNoConnection);
  // What was read is judged, whether or not it is the whole body.
  std::string_view body = trimmed(answer->body);
  // Comes before the status test, so an error page in HTML with status 500 gives kBadAnswer and
  // not kRefused.
  if (!common::isJSON(body)) return fail(messages::kBadAnswer);
  if (answer->status < 400) return std::string(body);
  std::string error;
  const common::Member members[] = {{"error", &error}};
  if (!common::parseRecord(body, members) || error.empty()) return fail(messages::kRefused);
  return std::unexpected(std::move(error));
}

Result remoteRoute(http::Request& req, const ReadBody& read, const RelaySite& site,
                   const Fetch& fetch) {
  RelayAsk ask;
  auto readAsk =
      read(req, {{"op", &ask.op}, {"id", &ask.id}, {"key", &ask.key}, {"data", &ask.data}},
           [&] { return ask.op != "put" || !ask.data.text.empty(); });
  if (!readAsk) return std::unexpected(readAsk.error());
  auto request = relayRequest(ask, site);
  if (!request) return std::unexpected(request.error());
  return relayReply(fetch(*request));
}

Result remoteRoute(http::Request& req, const ReadBody& read) {
  const auto& id = shell::app();
  return remoteRoute(req, read, {id.siteBase, id.appId + "/" + id.appVersion}, platform::fetch);
}

}  // namespace site
