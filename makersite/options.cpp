/*
 * Turns the command-line words into an Options, or stops at the first fault with a sentence for
 * the operator. The check form returns at once; otherwise one pass over the words tests each
 * number and rate as it is read. What depends on the whole line waits until that pass ends:
 * splitting the listen address, the required options and the default secret path. An option given
 * twice keeps its last value.
 */
#include "makersite/options.h"

#include <charconv>
#include <thread>

namespace site {
namespace {

// Reads a whole number only if the entire text is one: "80" passes, while "80x", " 80", "+80" and
// an empty text fail, as does a number too large for a long.
std::optional<long> whole(std::string_view text, long lo, long hi) {
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    return std::nullopt;
  return v;
}

std::optional<Limit> limitNamed(std::string_view name) {
  if (name == "create") return Limit::create;
  if (name == "get") return Limit::get;
  if (name == "put") return Limit::put;
  if (name == "key") return Limit::failedKey;
  return std::nullopt;
}

std::unexpected<std::string> bad(const std::string& why) { return std::unexpected(why); }

}  // namespace

const char* const kUsage =
    "usage: makersite --listen HOST:PORT --db sqlite:PATH|postgresql://... --content DIR\n"
    "                 [--secret FILE] [--threads N] [--trust-proxy]\n"
    "                 [--limit create|get|put|key=N/SECONDS|off]...\n"
    "                 [--max-connections N] [--max-per-address N] [--max-body-mib N]\n"
    "       makersite check DIR\n";

std::expected<Options, std::string> parseOptions(const std::vector<std::string>& args) {
  Options o;
  // hardware_concurrency may return 0 when the count is unknown, so the default is at least 2;
  // --threads may still set 1.
  o.server.threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  if (args.size() == 2 && args[0] == "check") {
    o.check = true;
    o.content = args[1];
    return o;
  }
  std::string listen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--trust-proxy") {
      o.server.trustProxy = true;
      continue;
    }
    // Names are compared only after this test, so an unknown last word and a known option without
    // its value get the same sentence.
    if (i + 1 >= args.size()) return bad(a + " is not an option, or lacks its value");
    const std::string& v = args[++i];
    if (a == "--listen") {
      listen = v;
    } else if (a == "--db") {
      o.db = v;
    } else if (a == "--content") {
      o.content = v;
    } else if (a == "--secret") {
      o.secret = v;
    } else if (a == "--threads") {
      auto n = whole(v, 1, 1024);
      if (!n) return bad("--threads takes 1 to 1024");
      o.server.threads = static_cast<int>(*n);
    } else if (a == "--max-connections" || a == "--max-per-address") {
      auto n = whole(v, 1, 1000000);
      if (!n) return bad(a + " takes 1 to 1000000");
      (a == "--max-connections" ? o.server.maxConnections : o.server.maxPerAddress) =
          static_cast<std::size_t>(*n);
    } else if (a == "--max-body-mib") {
      auto n = whole(v, 1, 1 << 20);
      if (!n) return bad("--max-body-mib takes 1 to 1048576");
      // Mebibytes to bytes: 64 becomes 67108864.
      o.server.maxBodyBytes = static_cast<std::size_t>(*n) << 20;
    } else if (a == "--limit") {
      auto eq = v.find('=');
      // For "put=30/60" the kind is put and parseRate gets "30/60". Without an equals sign the
      // rate stays empty and is refused below.
      auto kind = limitNamed(std::string_view(v).substr(0, eq));
      auto rate =
          eq == std::string::npos ? std::nullopt : parseRate(std::string_view(v).substr(eq + 1));
      if (!kind || !rate)
        return bad("--limit takes create, get, put or key, then =N/SECONDS or =off");
      o.rates[static_cast<std::size_t>(*kind)] = *rate;
    } else {
      return bad(a + " is not an option");
    }
  }
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8080"
  // gives port 8080 and, once the brackets are off, host "::1". A missing --listen fails here too.
  auto colon = listen.rfind(':');
  auto port = colon == std::string::npos ? std::nullopt : whole(listen.substr(colon + 1), 0, 65535);
  if (!port) return bad("--listen takes HOST:PORT, e.g. 127.0.0.1:8080");
  o.host = listen.substr(0, colon);
  if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']')
    o.host = o.host.substr(1, o.host.size() - 2);
  o.port = static_cast<int>(*port);
  if (o.db.empty()) return bad("--db is needed");
  if (o.content.empty()) return bad("--content is needed");
  if (o.secret.empty()) {
    if (!o.db.starts_with("sqlite:"))
      return bad("--secret FILE is needed with PostgreSQL: every site process must share it");
    // Skips the 7 characters of "sqlite:", so "sqlite:/x/site.db" gives "/x/site.db.secret".
    o.secret = o.db.substr(7) + ".secret";
  }
  return o;
}

}  // namespace site
