// The relay to the board service: which requests it makes for the page's
// operations (as built, and as they arrive at a scripted peer, byte for
// byte), what it makes of each kind of answer, and its time limit against a
// peer that stalls.
#include "site/relay.h"

#include <gtest/gtest.h>

#include "fetch_cases.h"
#include "peer.h"
#include "service/api.h"
#include "site/messages.h"

namespace {

using namespace std::chrono_literals;
using fetchcases::reply;
using platform::FetchAsk;
using platform::FetchReply;

// Two forms matter here: the address ends in "/", which relayRequest takes off before it adds
// "/vik/board", and the second text is sent unchanged as the User-Agent header.
const site::RelaySite kSite{"https://pardelo.org/", "Pardelo/1.2.1"};
// Well-formed on purpose: eight characters, the shortest id that is accepted. kKey below has
// eleven, inside the accepted 10 to 40, so a refusal in a test comes from the part that the case
// replaces.
const char* kID = "abcd1234";
const char* kKey = "k1234567890";

// The defaults pass the form tests of get and delete, so a case names just what it changes. data
// is raw JSON text, not a parsed value, and stays empty for operations that send no body.
site::RelayAsk ask(std::string op, std::string id = kID, std::string key = kKey,
                   std::string data = "") {
  return {std::move(op), std::move(id), std::move(key), {std::move(data)}};
}

// The error sentence of a result, or "(succeeded)".
template <class T>
std::string errorOf(const std::expected<T, std::string>& r) {
  // Turns both outcomes into one text, so a table can hold "accepted" and each refusal in the same
  // column. Serves the results of relayRequest and of remoteRoute alike, whatever the success type
  // is.
  return r ? "(succeeded)" : r.error();
}

// Joins the headers in list order, one per line. Comparing the whole text therefore catches a
// header that is missing, extra or out of place, not just a wrong value.
std::string headersOf(const FetchAsk& a) {
  std::string out;
  for (const auto& [name, value] : a.headers) out += name + ": " + value + "\n";
  return out;
}

// Pins the mapping from operation to method, address, headers and body. The id goes into the path
// and the key into X-Key. For put, the page's data text is placed unparsed inside
// {"src":"pc","data":…}, so 1.50E+3 and the spaces come out as they went in.
TEST(RelayRequest, TheFourOperations) {
  // Expected on each of the requests, also on GET and DELETE, which have no body. X-Key, when
  // sent, comes after these two.
  const std::string common = "Content-Type: application/json\nUser-Agent: Pardelo/1.2.1\n";
  struct {
    site::RelayAsk ask;
    const char* method;
    const char* url;
    std::string headers;
    const char* body;
  } cases[] = {
      {ask("create", "", ""), "POST", "https://pardelo.org/vik/board", common, ""},
      // create tests nothing, and sends a key only when it has the key's form.
      {ask("create", "x", "short"), "POST", "https://pardelo.org/vik/board", common, ""},
      {ask("create", "", kKey), "POST", "https://pardelo.org/vik/board",
       common + "X-Key: k1234567890\n", ""},
      {ask("create", "", "k1234567890\r\nX-Admin: 1"), "POST", "https://pardelo.org/vik/board",
       common, ""},
      {ask("get"), "GET", "https://pardelo.org/vik/board/abcd1234", common + "X-Key: k1234567890\n",
       ""},
      {ask("delete"), "DELETE", "https://pardelo.org/vik/board/abcd1234",
       common + "X-Key: k1234567890\n", ""},
      {ask("put", kID, kKey, R"({ "rows" : {"fri":[]}, "n": 1.50E+3 })"), "PUT",
       "https://pardelo.org/vik/board/abcd1234", common + "X-Key: k1234567890\n",
       R"({"src":"pc","data":{ "rows" : {"fri":[]}, "n": 1.50E+3 }})"},
  };
  for (const auto& c : cases) {
    auto got = site::relayRequest(c.ask, kSite);
    // Must stop the test on failure: the lines below read through got, which holds no request when
    // it was refused.
    ASSERT_TRUE(got) << c.ask.op << ": " << got.error();
    EXPECT_EQ(got->method, c.method) << c.ask.op;
    EXPECT_EQ(got->url, c.url) << c.ask.op;
    // For the create case whose key contains a line break and "X-Admin: 1", this shows that a
    // malformed key leaves out the X-Key header altogether; no part of it reaches the headers.
    EXPECT_EQ(headersOf(*got), c.headers) << c.ask.op << " " << c.ask.key;
    EXPECT_EQ(got->body, c.body) << c.ask.op;
    EXPECT_EQ(got->limit, 20s);
    // 2u << 20 is 2097152 bytes, that is 2 MiB; longer answers are cut there.
    EXPECT_EQ(got->maxBody, 2u << 20);
  }
  // Every trailing "/" of the site's address goes.
  EXPECT_EQ(site::relayRequest(ask("get"), {"http://127.0.0.1:9//", "A/1"})->url,
            "http://127.0.0.1:9/vik/board/abcd1234");
}

// Both sides of each limit: ids of 8 and 16 characters pass, 7 and 17 do not; keys of 10 and 40
// pass, 9 and 41 do not. Capitals, "-", "." and a trailing line break are refused as well.
// Operation names must match exactly, so "Get" and "create " with a space are unknown.
TEST(RelayRequest, FormsAndOperationsRefusedBeforeAnythingIsSent) {
  // The longest accepted forms and the same with one character more, built by count so the lengths
  // can be read off the names.
  const std::string id16(16, 'a'), id17(17, 'a'), key40(40, '0'), key41(41, '0');
  struct {
    site::RelayAsk ask;
    std::string_view error;  // empty: accepted
  } cases[] = {
      {ask("get", "abcdefg"), site::messages::kBadBoard},
      {ask("get", "abcdefgh"), ""},
      {ask("get", id16), ""},
      {ask("get", id17), site::messages::kBadBoard},
      {ask("put", "abcdEfgh", kKey, "{}"), site::messages::kBadBoard},
      {ask("delete", "abcd-123"), site::messages::kBadBoard},
      {ask("get", "abcd1234\n"), site::messages::kBadBoard},
      {ask("get", "../../x1"), site::messages::kBadBoard},
      {ask("get", kID, "123456789"), site::messages::kBadBoard},
      {ask("get", kID, "1234567890"), ""},
      {ask("get", kID, key40), ""},
      {ask("delete", kID, key41), site::messages::kBadBoard},
      {ask("get", kID, "K1234567890"), site::messages::kBadBoard},
      {ask("get", "", ""), site::messages::kBadBoard},
      {ask("Get"), site::messages::kUnknownOp},
      {ask("GET"), site::messages::kUnknownOp},
      {ask(""), site::messages::kUnknownOp},
      {ask("list"), site::messages::kUnknownOp},
      {ask("create "), site::messages::kUnknownOp},
  };
  for (const auto& c : cases) {
    auto got = site::relayRequest(c.ask, kSite);
    std::string what = c.ask.op + " " + c.ask.id + " " + c.ask.key;
    EXPECT_EQ(errorOf(got), c.error.empty() ? "(succeeded)" : c.error) << what;
  }
}

// The body is judged before the status: text that is not exactly one JSON value gives kBadAnswer,
// even with 403 or 502. Valid JSON below 400 is the result, trimmed at the ends. From 400 up, a
// non-empty "error" text is shown to the user and anything else becomes kRefused. A failed
// exchange gives kNoConnection.
TEST(RelayReply, EveryKindOfAnswer) {
  using Answer = std::expected<FetchReply, std::string>;
  // Filler for the cut answer below. The opening {"x":" is six characters and replaces the first
  // six of these, so that body is exactly 2 MiB long and ends inside an open string.
  const std::string big(2u << 20, ' ');
  struct {
    Answer answer;
    bool ok;
    std::string text;  // the result, or the error sentence
  } cases[] = {
      {FetchReply{200, R"({"id":"abcd1234","key":"k1234567890"})"}, true,
       R"({"id":"abcd1234","key":"k1234567890"})"},
      // Passed on as it came: numbers keep their text, white space inside stays.
      {FetchReply{200, "\r\n {\"ok\":true, \"rev\":1.50E+3 }\n"}, true,
       "{\"ok\":true, \"rev\":1.50E+3 }"},
      {FetchReply{200, R"({"ok":false})"}, true, R"({"ok":false})"},
      {FetchReply{201, "[1]"}, true, "[1]"},
      {FetchReply{302, "{}"}, true, "{}"},
      {FetchReply{399, "5"}, true, "5"},
      {FetchReply{204, ""}, false, std::string(site::messages::kBadAnswer)},
      {FetchReply{200, "<html>down</html>"}, false, std::string(site::messages::kBadAnswer)},
      {FetchReply{200, R"({"ok":true}<html>)"}, false, std::string(site::messages::kBadAnswer)},
      {FetchReply{200, R"({"ok":true} {"ok":true})"}, false,
       std::string(site::messages::kBadAnswer)},
      {FetchReply{200, "{\"s\":\"\xff\"}"}, false, std::string(site::messages::kBadAnswer)},
      // Cut at 2 MiB in the middle: not JSON.
      {FetchReply{200, "{\"x\":\"" + big.substr(6), false}, false,
       std::string(site::messages::kBadAnswer)},
      {FetchReply{403, R"({"error":"המפתח לא נכון"})"}, false, "המפתח לא נכון"},
      {FetchReply{400, R"({"ERROR":"אין לוח כזה"})"}, false, "אין לוח כזה"},
      {FetchReply{403, "{}"}, false, std::string(site::messages::kRefused)},
      {FetchReply{500, R"({"error":""})"}, false, std::string(site::messages::kRefused)},
      {FetchReply{429, R"({"error":42})"}, false, std::string(site::messages::kRefused)},
      {FetchReply{404, R"(["error"])"}, false, std::string(site::messages::kRefused)},
      {FetchReply{403, "<html>Forbidden</html>"}, false, std::string(site::messages::kBadAnswer)},
      {FetchReply{502, ""}, false, std::string(site::messages::kBadAnswer)},
      {std::unexpected("refused"), false, std::string(site::messages::kNoConnection)},
  };
  for (const auto& c : cases) {
    auto got = site::relayReply(c.answer);
    // The label takes 40 characters of the body at most, since one of the bodies is 2 MiB long.
    std::string what = c.answer
                           ? std::to_string(c.answer->status) + " " + c.answer->body.substr(0, 40)
                           : c.answer.error();
    // Has to end the test on a mismatch, because the next line reads either the value or the error
    // according to c.ok.
    ASSERT_EQ(got.has_value(), c.ok) << what;
    EXPECT_EQ(c.ok ? *got : got.error(), c.text) << what;
  }
}

// /api/remote with `body`, the service's own body reader, and the site on a
// scripted peer playing `script`: the result and the request as it arrived.
struct Relayed {
  site::Result result;
  peer::Asked asked;
};

// Reads the body into the members first and calls check only after that succeeded. Either failure
// is returned as the sentence for the page, which is how a malformed body ends before a request is
// made.
site::ReadBody reader() {
  return [](http::Request& req, std::initializer_list<common::Member> members,
            const std::function<bool()>& check) -> std::expected<void, std::string> {
    if (auto read = service::readJSON(req, members); !read) return read;
    if (!check()) return service::fail("המידע שנשלח לא תקין");
    return {};
  };
}

// Runs the whole route once over a real connection, using platform::fetch and not a fake. The
// peer's own address takes the place of the site's, and the request is collected after the route
// has returned.
Relayed relay(const std::string& body, std::vector<peer::Step> script) {
  peer::Peer p(std::move(script));
  http::Request req;
  req.method = "POST";
  // Captures the body by copy, so the function does not depend on the caller's text.
  req.readBody = [body](std::string& out) {
    out = body;
    return true;
  };
  site::Result result =
      site::remoteRoute(req, reader(), {p.url("/"), "Pardelo/1.2.1"}, platform::fetch);
  p.wake();
  return {result, p.asked()};
}

TEST(RemoteRoute, RequestsAsTheyArrive) {
  auto created = relay(R"({"op":"create"})", {{0ms, reply("200 OK", R"({"id":"x"})")}});
  EXPECT_EQ(created.result.value_or(created.result.error()), R"({"id":"x"})");
  EXPECT_EQ(created.asked.line, "POST /vik/board HTTP/1.1");
  // Host comes first from the client; then ours, in order, and nothing else.
  ASSERT_FALSE(created.asked.headers.empty());
  // The peer's port is not fixed, so only the part before it can be compared.
  EXPECT_TRUE(created.asked.headers[0].starts_with("Host: 127.0.0.1:"));
  // Skips Host, which the check above proves is there. An empty POST still states Content-Length:
  // 0.
  EXPECT_EQ(
      std::vector<std::string>(created.asked.headers.begin() + 1, created.asked.headers.end()),
      (std::vector<std::string>{"Content-Type: application/json", "User-Agent: Pardelo/1.2.1",
                                "Content-Length: 0"}));
  EXPECT_TRUE(created.asked.body.empty());

  // Irregular spacing, a tab, a line break, Hebrew and 1.50E+3 would not survive parsing and
  // writing again. Finding this text unchanged in the body that arrives proves that the raw text
  // is passed on.
  const std::string data = "{ \"rows\" :\n {\"fri\":[ ]},\t\"shul\":\"בית כנסת\", \"n\":1.50E+3 }";
  auto put = relay(
      R"({"op":"put","id":"abcd1234","key":"k1234567890","data":)" + data + R"(,"extra":[1]})",
      {{0ms, reply("200 OK", R"({"ok":true,"rev":3})")}});
  EXPECT_EQ(put.result.value_or(put.result.error()), R"({"ok":true,"rev":3})");
  EXPECT_EQ(put.asked.line, "PUT /vik/board/abcd1234 HTTP/1.1");
  EXPECT_EQ(put.asked.body, R"({"src":"pc","data":)" + data + "}");
  // Host and Content-Length are left out because they vary with the port and the length of the
  // data. The unknown member "extra" must not show up in the request.
  std::vector<std::string> ours;
  for (const auto& h : put.asked.headers)
    if (!h.starts_with("Host:") && !h.starts_with("Content-Length:")) ours.push_back(h);
  EXPECT_EQ(ours, (std::vector<std::string>{"Content-Type: application/json",
                                            "User-Agent: Pardelo/1.2.1", "X-Key: k1234567890"}));

  // Member names are matched without regard to case, though the value of op is not: "Get" is
  // refused in the next test.
  auto got = relay(R"({"OP":"get","Id":"abcd1234","KEY":"k1234567890"})",
                   {{0ms, reply("200 OK", R"({"ok":true,"rev":3,"src":"web","data":{}})")}});
  EXPECT_EQ(got.asked.line, "GET /vik/board/abcd1234 HTTP/1.1");
  EXPECT_EQ(got.asked.header("X-Key"), "k1234567890");
  EXPECT_EQ(got.asked.header("Content-Length"), "(none)");

  auto gone = relay(R"({"op":"delete","id":"abcd1234","key":"k1234567890"})",
                    {{0ms, reply("403 Forbidden", R"({"error":"הלוח לא נמצא"})")}});
  EXPECT_EQ(gone.asked.line, "DELETE /vik/board/abcd1234 HTTP/1.1");
  EXPECT_EQ(errorOf(gone.result), "הלוח לא נמצא");
}

// The peer is ready to answer 200, so a request that slipped through would show both as a success
// and in asked.came. A body of the wrong shape, or a put without data, gives the general sentence;
// a missing op counts as unknown.
TEST(RemoteRoute, RefusedLocallyWithoutARequest) {
  const std::string bad(site::messages::kBadBoard), unknown(site::messages::kUnknownOp),
      data = "המידע שנשלח לא תקין";
  struct {
    std::string body;
    std::string error;
  } cases[] = {
      {"not json", data},
      {R"(["op","get"])", data},
      {R"({"op":5})", data},
      {R"({"op":"get","id":12345678,"key":"k1234567890"})", data},
      {R"({"op":"put","id":"abcd1234","key":"k1234567890"})", data},
      {R"({"op":"get","id":"abcd123","key":"k1234567890"})", bad},
      {R"({"op":"get","id":"abcd1234","key":"k123"})", bad},
      {R"({"op":"Get","id":"abcd1234","key":"k1234567890"})", unknown},
      {R"({"id":"abcd1234","key":"k1234567890"})", unknown},
  };
  for (const auto& c : cases) {
    auto r = relay(c.body, {{0ms, reply("200 OK", "{}")}});
    EXPECT_EQ(errorOf(r.result), c.error) << c.body;
    EXPECT_FALSE(r.asked.came) << c.body;
  }
}

TEST(RemoteRoute, TheSiteGoneOrStalling) {
  // Declared outside the block so that the number outlives the peer. Once the peer has ended,
  // connecting to that port should be refused.
  int port;
  {
    peer::Peer gone({});
    port = gone.port();
  }
  http::Request req;
  req.readBody = [](std::string& out) {
    out = R"({"op":"get","id":"abcd1234","key":"k1234567890"})";
    return true;
  };
  auto refused = site::remoteRoute(
      req, reader(), {"http://127.0.0.1:" + std::to_string(port) + "/", "A/1"}, platform::fetch);
  EXPECT_EQ(errorOf(refused), site::messages::kNoConnection);

  // No answer within 20 seconds.
  auto began = std::chrono::steady_clock::now();
  // The answer is held for 21 seconds, one more than the limit, so the route has to give up before
  // it comes.
  auto stalled = relay(R"({"op":"get","id":"abcd1234","key":"k1234567890"})",
                       {{21s, reply("200 OK", R"({"ok":true})")}});
  auto took = std::chrono::steady_clock::now() - began;
  // Separates this case from the one above, which ends in the same sentence: here the request did
  // arrive and only the answer was missing.
  EXPECT_TRUE(stalled.asked.came);
  EXPECT_EQ(errorOf(stalled.result), site::messages::kNoConnection);
  EXPECT_GE(took, 20s);
}

// The 3 MiB answer has status 200 but is cut at 2 MiB, inside the "data" string. What remains is
// not JSON, so the user gets kBadAnswer and not a shortened board.
TEST(RemoteRoute, AnAnswerLongerThanTwoMiBIsCut) {
  std::string body = R"({"ok":true,"data":")" + std::string(3u << 20, 'x') + R"("})";
  auto r =
      relay(R"({"op":"get","id":"abcd1234","key":"k1234567890"})", {{0ms, reply("200 OK", body)}});
  EXPECT_EQ(errorOf(r.result), site::messages::kBadAnswer);
  // Just under the limit it passes whole.
  std::string fits = R"({"ok":true,"data":")" + std::string((2u << 20) - 30, 'x') + R"("})";
  auto whole =
      relay(R"({"op":"get","id":"abcd1234","key":"k1234567890"})", {{0ms, reply("200 OK", fits)}});
  // The text around the filler is 21 characters, so the answer is 2097152 - 30 + 21 = 2097143
  // bytes, nine under the limit. Comparing sizes keeps a failure from printing 2 MiB, and
  // "(failed)" can never have that size.
  EXPECT_EQ(whole.result.value_or("(failed)").size(), fits.size());
}

}  // namespace
