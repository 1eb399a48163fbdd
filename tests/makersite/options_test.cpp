/*
 * Checks how the command line becomes an options value or an error text. parseOptions takes the
 * arguments without the program name and returns either the filled options or a message naming
 * what is wrong. The tests start from a small working line, add every other option to it, and then
 * go through lines that must be refused.
 */
#include "makersite/options.h"

#include <gtest/gtest.h>

namespace site {
namespace {

// The least that a serving run needs. It returns a fresh vector each time, so a test may append to
// it.
std::vector<std::string> base() {
  return {"--listen", "127.0.0.1:8080", "--db", "sqlite:/srv/b.db", "--content", "/srv/c"};
}

TEST(Options, TheUsualLine) {
  auto o = parseOptions(base());
  ASSERT_TRUE(o) << o.error();
  EXPECT_FALSE(o->check);
  EXPECT_EQ(o->host, "127.0.0.1");
  EXPECT_EQ(o->port, 8080);
  EXPECT_EQ(o->db, "sqlite:/srv/b.db");
  EXPECT_EQ(o->content, "/srv/c");
  // Without --secret the path comes from the SQLite file: sqlite:/srv/b.db loses its scheme and
  // gains .secret.
  EXPECT_EQ(o->secret, "/srv/b.db.secret");
  EXPECT_FALSE(o->server.trustProxy);
  EXPECT_GE(o->server.threads, 2);
}

TEST(Options, EveryOptionAndCheck) {
  auto args = base();
  // --limit may be repeated; each use sets one kind of request and leaves the others. The word key
  // on the command line stands for Limit::failedKey.
  for (auto a : {"--threads", "3", "--trust-proxy", "--limit", "get=5/60", "--limit", "key=off",
                 "--max-connections", "100", "--max-per-address", "7", "--secret", "/etc/s"})
    args.push_back(a);
  auto o = parseOptions(args);
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->server.threads, 3);
  EXPECT_TRUE(o->server.trustProxy);
  EXPECT_DOUBLE_EQ(o->rates[static_cast<int>(Limit::get)].burst, 5);
  // A burst of 0 is how off is stored.
  EXPECT_DOUBLE_EQ(o->rates[static_cast<int>(Limit::failedKey)].burst, 0);
  EXPECT_EQ(o->server.maxConnections, 100u);
  EXPECT_EQ(o->server.maxPerAddress, 7u);
  EXPECT_EQ(o->secret, "/etc/s");

  // The check form needs only the content folder: no address, database or secret.
  auto check = parseOptions({"check", "/srv/c"});
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->check);
  EXPECT_EQ(check->content, "/srv/c");

  // The brackets keep the colons of an IPv6 address apart from the port and are not part of the
  // host. Port 0 is accepted. A PostgreSQL address gives no file to put a secret beside, so
  // --secret must be named.
  auto v6 = parseOptions({"--listen", "[::1]:0", "--db", "postgresql://u@/d?host=/run", "--content",
                          "c", "--secret", "s"});
  ASSERT_TRUE(v6) << v6.error();
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, 0);
}

TEST(Options, RefusalsSayWhat) {
  struct Case {
    std::vector<std::string> args;
    std::string_view says;
  } cases[] = {
      {{}, "--listen"},
      {{"--listen", "8080", "--db", "sqlite:x", "--content", "c"}, "--listen takes HOST:PORT"},
      {{"--listen", "127.0.0.1:70000", "--db", "sqlite:x", "--content", "c"}, "--listen"},
      {{"--listen", "127.0.0.1:1", "--content", "c"}, "--db is needed"},
      {{"--listen", "127.0.0.1:1", "--db", "sqlite:x"}, "--content is needed"},
      {{"--listen", "127.0.0.1:1", "--db", "postgresql://x", "--content", "c"},
       "--secret FILE is needed"},
      {{"--listen", "127.0.0.1:1", "--db", "sqlite:x", "--content", "c", "--threads", "0"},
       "--threads"},
      {{"--listen", "127.0.0.1:1", "--db", "sqlite:x", "--content", "c", "--limit", "get=5"},
       "--limit"},
      {{"--listen", "127.0.0.1:1", "--db", "sqlite:x", "--content", "c", "--limit", "all=5/1"},
       "--limit"},
      {{"--listen", "127.0.0.1:1", "--db", "sqlite:x", "--content", "c", "--verbose", "1"},
       "not an option"},
      {{"--listen"}, "lacks its value"},
  };
  for (const auto& c : cases) {
    auto o = parseOptions(c.args);
    ASSERT_FALSE(o) << c.says;
    // Only a piece of the message is compared, so its wording may grow around that piece.
    EXPECT_NE(o.error().find(c.says), std::string::npos) << o.error();
  }
}

}  // namespace
}  // namespace site
