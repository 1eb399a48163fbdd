// The outgoing client's cases, run against a scripted peer on both systems:
// by the unit tests on Linux (libcurl) and by the Windows platform check under
// wine (WinHTTP). Each case gives "" when the client behaved, else what went
// wrong.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "peer.h"
#include "platform/fetch.h"

namespace fetchcases {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using peer::Asked;
using peer::Step;
using platform::FetchAsk;
using platform::FetchReply;
using Result = std::expected<FetchReply, std::string>;

// The work happens only when `run` is called, after cases() has returned, so the lambdas that need
// its local strings capture them by value.
struct Case {
  std::string name;
  std::function<std::string()> run;
};

// `what` is built before the check is judged, even when `ok` holds, so the expression given for it
// must be valid for a good result too. Callers join several calls with +, and the texts of all
// failed checks then run together; one empty sum means every check passed.
inline std::string expect(bool ok, const std::string& what) { return ok ? "" : what; }

// The error side is tested first because `status`, `body` and `whole` exist only when the result
// holds a reply.
inline std::string show(const Result& r) {
  if (!r) return "failed: " + r.error();
  return "status " + std::to_string(r->status) + ", " + std::to_string(r->body.size()) + " bytes" +
         (r->whole ? "" : " (not whole)");
}

// Content-Length counts bytes, not letters, so a Hebrew body is measured correctly; "{}" gives 2.
// `more` is pasted between two header lines, so each line in it must bring its own "\r\n", as the
// Location line of the redirect case does.
inline std::string reply(std::string_view status, std::string_view body,
                         std::string_view more = "") {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + std::string(more) + "Connection: close\r\n\r\n" + std::string(body);
}

// Asks the peer, playing `script`, and judges the reply and the request.
inline std::string exchange(std::vector<Step> script, FetchAsk ask,
                            const std::function<std::string(const Result&, const Asked&)>& judge,
                            std::string_view path = "/", std::string_view scheme = "http",
                            bool readFirst = true) {
  // The peer must exist before the URL is made, because the system picks its port when it binds.
  peer::Peer p(std::move(script), readFirst);
  ask.url = p.url(path, scheme);
  Result r = platform::fetch(ask);
  // asked() waits until the peer has played its script, so the judge sees the finished request. It
  // also means that the client has to connect: a case in which nothing is sent must use its own
  // Peer and wake() it, as the split header case does.
  return judge(r, p.asked());
}

inline std::vector<Case> cases() {
  std::string big(3000, 'x');
  // A running alphabet, not one repeated letter, lets the comparisons notice lost or shifted
  // bytes. The 1000-byte pieces used below start at different letters: offset 1000 is 'm' (1000 %
  // 26 = 12) and offset 2000 is 'y' (24).
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // A chunk's size is written in hexadecimal: 3e8 is 1000, and it must match the length given to
  // substr. Three of them carry the 3000 bytes of `big`.
  for (int i = 0; i < 3; ++i) chunked += "3e8\r\n" + big.substr(i * 1000, 1000) + "\r\n";
  // The chunk of size zero marks the end of the body.
  chunked += "0\r\n\r\n";

  return {
      {"a GET brings status and body and sends only the asked headers",
       [] {
         FetchAsk ask;
         ask.headers = {{"Cache-Control", "no-cache"}};
         return exchange(
             {{0ms, reply("200 OK", "{\"version\":\"1.2.1\"}")}}, ask,
             [](const Result& r, const Asked& a) {
               if (!r || r->status != 200 || r->body != "{\"version\":\"1.2.1\"}" || !r->whole)
                 return show(r);
               // header() gives "(none)" for a header that did not arrive, so these comparisons
               // prove absence. libcurl, for one, adds an Accept header of its own unless it is
               // told not to.
               return expect(a.line == "GET /apps/drovane/version.json?x=1 HTTP/1.1", a.line) +
                      expect(a.header("Cache-Control") == "no-cache", "no Cache-Control") +
                      expect(a.header("User-Agent") == "(none)", "a User-Agent was sent") +
                      expect(a.header("Accept") == "(none)", "an Accept was sent") +
                      expect(a.header("Content-Type") == "(none)", "a Content-Type was sent") +
                      expect(a.body.empty(), "a GET carried a body");
             },
             "/apps/drovane/version.json?x=1");
       }},
      {"a PUT sends its body byte for byte and the headers in their order",
       [] {
         FetchAsk ask;
         ask.method = "PUT";
         ask.headers = {{"Content-Type", "application/json"},
                        {"User-Agent", "Pardelo/1.2.1"},
                        {"X-Key", "k123456789"}};
         // The uneven spaces, the number 1.50E+3 and the Hebrew text would not all survive parsing
         // and writing the JSON anew, so only a body passed through untouched compares equal.
         ask.body = "{\"src\":\"pc\",\"data\":{ \"name\" : \"בית כנסת\", \"n\": 1.50E+3 }}";
         // The judge is handed just the reply and the request, so the expected body is kept here
         // for it to capture.
         std::string body = ask.body;
         return exchange(
             {{0ms, reply("200 OK", "{}")}}, ask,
             [body](const Result& r, const Asked& a) {
               if (!r || r->status != 200) return show(r);
               std::vector<std::string> ours;
               // A client has to add headers such as Host and Content-Length itself, so only the
               // three asked for are compared. The match is case sensitive: a name sent in other
               // letters is left out of `ours` and fails the case.
               for (const auto& h : a.headers)
                 if (h.starts_with("Content-Type:") || h.starts_with("User-Agent:") ||
                     h.starts_with("X-Key:"))
                   ours.push_back(h);
               return expect(a.line.starts_with("PUT /board/abc "), a.line) +
                      expect(a.body == body, "body arrived as: " + a.body) +
                      expect(ours == std::vector<std::string>{"Content-Type: application/json",
                                                              "User-Agent: Pardelo/1.2.1",
                                                              "X-Key: k123456789"},
                             "headers out of order or changed");
             },
             "/board/abc");
       }},
      {"a POST without a body says so with Content-Length 0",
       [] {
         FetchAsk ask;
         ask.method = "POST";
         ask.headers = {{"Content-Type", "application/json"}};
         return exchange({{0ms, reply("201 Created", "{\"id\":\"x\"}")}}, ask,
                         [](const Result& r, const Asked& a) {
                           if (!r || r->status != 201) return show(r);
                           return expect(a.line.starts_with("POST / "), a.line) +
                                  expect(a.header("Content-Length") == "0",
                                         "Content-Length: " + a.header("Content-Length"));
                         });
       }},
      {"a DELETE carries no body",
       [] {
         FetchAsk ask;
         ask.method = "DELETE";
         return exchange({{0ms, reply("200 OK", "{}")}}, ask, [](const Result& r, const Asked& a) {
           if (!r || r->status != 200) return show(r);
           // Leaving the length out and sending 0 both mean no body, so either is accepted.
           std::string length = a.header("Content-Length");
           return expect(a.line.starts_with("DELETE / "), a.line) +
                  expect(a.body.empty() && (length == "(none)" || length == "0"),
                         "a body was sent");
         });
       }},
      {"an error status is a reply with its body",
       [] {
         return exchange({{0ms, reply("404 Not Found", "{\"error\":\"אין לוח כזה\"}")}}, {},
                         [](const Result& r, const Asked&) {
                           return expect(r && r->status == 404 &&
                                             r->body == "{\"error\":\"אין לוח כזה\"}" && r->whole,
                                         show(r));
                         });
       }},
      {"a redirect is not followed",
       [] {
         // A client that followed the Location would turn to port 1 instead of the peer, and the
         // 302 expected here would be lost.
         return exchange(
             {{0ms, reply("302 Found", "", "Location: http://127.0.0.1:1/\r\n")}}, {},
             [](const Result& r, const Asked&) { return expect(r && r->status == 302, show(r)); });
       }},
      {"a body over the limit is cut there",
       [big] {
         FetchAsk ask;
         ask.maxBody = 1000;
         return exchange({{0ms, reply("200 OK", big)}}, ask, [big](const Result& r, const Asked&) {
           return expect(r && r->status == 200 && r->body == big.substr(0, 1000) && !r->whole,
                         show(r));
         });
       }},
      {"a chunked body over the limit is cut there",
       [big, chunked] {
         FetchAsk ask;
         // The limit falls inside the second chunk, after 1000 + 500 bytes, and a chunked reply
         // announces no total length. The cut must therefore be made while reading.
         ask.maxBody = 1500;
         return exchange({{0ms, chunked}}, ask, [big](const Result& r, const Asked&) {
           return expect(r && r->status == 200 && r->body == big.substr(0, 1500) && !r->whole,
                         show(r));
         });
       }},
      {"a body of exactly the limit is whole",
       [big] {
         FetchAsk ask;
         // The boundary case: all 3000 bytes fit, so reaching the limit must not by itself mark
         // the reply as cut.
         ask.maxBody = 3000;
         return exchange({{0ms, reply("200 OK", big)}}, ask, [big](const Result& r, const Asked&) {
           return expect(r && r->body == big && r->whole, show(r));
         });
       }},
      {"no reply within the limit is a failure",
       [] {
         peer::Peer p({{1500ms, reply("200 OK", "{}")}});
         FetchAsk ask;
         ask.url = p.url();
         ask.limit = 700ms;
         Clock::time_point began = Clock::now();
         Result r = platform::fetch(ask);
         // The time is taken before asked(), which waits out the peer's 1500 ms pause and would
         // spoil the measurement.
         auto took = Clock::now() - began;
         // The arrived request shows that the failure came from waiting and not from connecting.
         // 1400 ms leaves a slow machine twice the limit, yet is still less than the 1500 ms after
         // which the peer would answer.
         return expect(p.asked().came, "the request never arrived") + expect(!r, "got " + show(r)) +
                expect(took < 1400ms, "the limit was not kept");
       }},
      {"a body still coming at the limit ends the reading",
       [] {
         FetchAsk ask;
         ask.limit = 700ms;
         // The header promises 100 bytes and 10 come with it; the other 90 follow after 1500 ms,
         // past the 700 ms limit. With the status already in, running out of time gives a partial
         // reply and not a failure as in the case before.
         std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
         return exchange(
             {{0ms, head}, {1500ms, std::string(90, 'x')}}, ask, [](const Result& r, const Asked&) {
               return expect(r && r->status == 200 && r->body == "0123456789" && !r->whole,
                             show(r));
             });
       }},
      {"a connection closed in the middle of the body ends the reading",
       [] {
         std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
         return exchange({{0ms, head}}, {}, [](const Result& r, const Asked&) {
           return expect(r && r->status == 200 && r->body == "0123456789" && !r->whole, show(r));
         });
       }},
      {"https to a peer that does not speak TLS fails",
       [] {
         // The peer must not read first here: a TLS greeting need not contain the blank line that
         // readRequest waits for. It sends its plain HTTP reply at once instead.
         return exchange(
             {{0ms, reply("200 OK", "{}")}}, {},
             [](const Result& r, const Asked&) { return expect(!r, "got " + show(r)); }, "/",
             "https", false);
       }},
      {"no one listening is a failure",
       [] {
         // The inner block takes a port the system has just given out and then destroys the peer,
         // which closes its listener. The number is copied out because it is needed after that.
         int port;
         {
           peer::Peer gone({});
           port = gone.port();
         }
         FetchAsk ask;
         ask.url = "http://127.0.0.1:" + std::to_string(port) + "/";
         Result r = platform::fetch(ask);
         return expect(!r, "got " + show(r));
       }},
      {"a header that would split the request is refused before anything is sent",
       [] {
         std::string out;
         // A line break as a pair or as either half, and a NUL, are tried in the value; a line
         // break, a colon, a space and emptiness in the name. The explicit length 6 keeps the NUL
         // and the X after it, where a plain literal would end at "k123".
         const std::pair<std::string, std::string> bad[] = {
             {"X-Key", "k123456789\r\nX-Admin: 1"},
             {"X-Key", "k123456789\nX-Admin: 1"},
             {"X-Key", "k123456789\rX-Admin: 1"},
             {"X-Key", std::string("k123\0X", 6)},
             {"X-Key\r\nX-Admin", "1"},
             {"X-Key: 1\r\nX", "1"},
             {"", "1"},
             {"X Key", "1"},
         };
         for (const auto& header : bad) {
           // A peer takes a single connection, so each header gets a new one.
           peer::Peer p({{0ms, reply("200 OK", "{}")}});
           FetchAsk ask;
           ask.url = p.url();
           ask.headers = {{"Content-Type", "application/json"}, header};
           Result r = platform::fetch(ask);
           // With the header refused nobody has called the peer, and asked() would wait for ever.
           // The wake-up makes it finish with `came` false; had the client sent its request, that
           // connection would have been taken first.
           p.wake();
           Asked a = p.asked();
           out += expect(!r && r.error() == "header not accepted", header.first + ": " + show(r)) +
                  expect(!a.came, header.first + ": the request left");
         }
         return out;
       }},
      {"addresses outside the rule are refused before anything is sent",
       [] {
         std::string out;
         for (const char* url : {"http://example.com/", "ftp://127.0.0.1/",
                                 "http://127.0.0.1@example.com/", "file:///etc/passwd"}) {
           FetchAsk ask;
           ask.url = url;
           Result r = platform::fetch(ask);
           out +=
               expect(!r && r.error() == "address not accepted", std::string(url) + ": " + show(r));
         }
         return out;
       }},
  };
}

}  // namespace fetchcases
