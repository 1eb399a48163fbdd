// fetch on libcurl (Linux).
#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <mutex>

#include "platform/fetch.h"

namespace platform {
namespace {

// Lives on fetch's stack beside the reply; body points into that reply, so both must outlast the
// transfer.
struct Sink {
  std::string* body;
  std::size_t max;
  bool cut = false;
};

// Keeps up to max bytes; reaching past it ends the transfer (curl then
// reports a write error, which fetch reads as a cut body).
size_t keep(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t bytes = size * n;
  // Cannot wrap below zero, since keep never lets the body grow past max. A body of exactly max
  // bytes fits and is not marked as cut.
  size_t room = sink->max - sink->body->size();
  if (bytes > room) {
    sink->body->append(data, room);
    sink->cut = true;
    return 0;
  }
  sink->body->append(data, bytes);
  return bytes;
}

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::expected<FetchReply, std::string> fetch(const FetchAsk& ask) {
  // Only the verdict is used here; curl parses the address again from ask.url.
  if (!splitURL(ask.url)) return std::unexpected("address not accepted");
  for (const auto& [name, value] : ask.headers)
    if (!headerAccepted(name, value)) return std::unexpected("header not accepted");
  // curl's global setup must run once before any handle is made; threads arriving together wait
  // here for the first to finish.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return std::unexpected("no HTTP client");
  CURL* c = easy.get();

  // curl's own defaults are switched off by naming them with no value.
  std::unique_ptr<curl_slist, ListFree> headers;
  auto add = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      // Appending to a list that is not empty returns the same head. Without release, reset would
      // free the very list it was just given.
      headers.release();
      headers.reset(next);
    }
  };
  bool typed = false;
  for (const auto& [name, value] : ask.headers) {
    // To curl "Name:" means leave the header out; "Name;" sends it with an empty value.
    add(value.empty() ? name + ";" : name + ": " + value);
    typed = typed || strcasecmp(name.c_str(), "Content-Type") == 0;
  }
  add("Accept:");
  add("Expect:");
  // curl labels a POST body as form data by itself; that is taken away unless the caller gave a
  // type, in any letter case.
  if (!typed) add("Content-Type:");

  FetchReply reply;
  Sink sink{&reply.body, ask.maxBody};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_URL, ask.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(ask.limit.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  bool sends = ask.method == "POST" || ask.method == "PUT" || !ask.body.empty();
  if (sends) {
    // The size is given, so a NUL inside the body does not end it. curl does not copy the body, so
    // ask must live until the transfer is over.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ask.body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, ask.body.data());
  }
  // Setting post fields makes curl say POST, otherwise it says GET; any other method is put in by
  // name. A PUT replaces POST, a DELETE without a body replaces GET, and a GET with a body
  // replaces POST.
  if (ask.method != (sends ? "POST" : "GET"))
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, ask.method.c_str());

  CURLcode done = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A status other than 0 means a reply had begun, so a later timeout or the stop made by keep
  // still gives a reply, with whole false.
  if (done != CURLE_OK && status == 0)
    return std::unexpected(*error ? std::string(error) : curl_easy_strerror(done));
  reply.status = static_cast<int>(status);
  reply.whole = done == CURLE_OK && !sink.cut;
  return reply;
}

}  // namespace platform
