// The outgoing client: which addresses it takes, and how it talks to a peer.
#include "platform/fetch.h"

#include <gtest/gtest.h>

#include "fetch_cases.h"

namespace {

TEST(SplitURL, Cases) {
  struct {
    const char* url;
    bool ok;
    bool secure = false;
    const char* host = "";
    int port = 0;
    const char* path = "";
  } cases[] = {
      {"https://pardelo.org/", true, true, "pardelo.org", 443, "/"},
      {"https://pardelo.org", true, true, "pardelo.org", 443, "/"},
      {"https://pardelo.org/apps/drovane/ads.json", true, true, "pardelo.org", 443,
       "/apps/drovane/ads.json"},
      {"https://pardelo.org:8443/api/boards/abc?x=1#top", true, true, "pardelo.org", 8443,
       "/api/boards/abc?x=1"},
      {"https://pardelo.org?x=1", true, true, "pardelo.org", 443, "/?x=1"},
      {"http://127.0.0.1:47000/apps", true, false, "127.0.0.1", 47000, "/apps"},
      {"http://localhost/", true, false, "localhost", 80, "/"},
      {"http://[::1]:9/", true, false, "::1", 9, "/"},
      // Plain HTTP leaves this computer: refused.
      {"http://pardelo.org/", false},
      {"http://127.0.0.2/", false},
      {"http://127.0.0.1.example.com/", false},
      // A user name makes the host something else than it seems.
      {"http://127.0.0.1@example.com/", false},
      {"https://user:pw@pardelo.org/", false},
      {"https://pardelo.org\\@example.com/", false},
      {"https://pardelo.org /", false},
      {"https://pardelo.org\n/", false},
      {"https:///path", false},
      {"https://:443/", false},
      {"https://-pardelo.org/", false},
      {"https://pardelo.org:/", false},
      {"https://pardelo.org:0/", false},
      {"https://pardelo.org:65536/", false},
      {"https://pardelo.org:44x/", false},
      {"https://[::2]/", false},
      {"HTTPS://pardelo.org/", false},
      {"ftp://pardelo.org/", false},
      {"pardelo.org", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto got = platform::splitURL(c.url);
    // The assertion stops the test at a wrong verdict, so the fields below are read only when both
    // the row and splitURL say the address is good.
    ASSERT_EQ(got.has_value(), c.ok) << c.url;
    if (!got) continue;
    EXPECT_EQ(got->secure, c.secure) << c.url;
    EXPECT_EQ(got->host, c.host) << c.url;
    EXPECT_EQ(got->port, c.port) << c.url;
    EXPECT_EQ(got->path, c.path) << c.url;
  }
}

// A case's run() returns a text that must be empty; anything else is printed beside the case's
// name as the reason. EXPECT rather than ASSERT lets the remaining cases run after a failure.
TEST(Fetch, AgainstAScriptedPeer) {
  for (const auto& c : fetchcases::cases()) EXPECT_EQ(c.run(), "") << c.name;
}

}  // namespace
