// The command line of the site:
//   makersite --listen HOST:PORT --db sqlite:PATH|postgresql://... --content DIR
//             [--secret FILE] [--threads N] [--trust-proxy] [--limit KIND=N/SECONDS|off]...
//             [--max-connections N] [--max-per-address N] [--max-body-mib N]
//   makersite check DIR
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "makersite/limits.h"
#include "makersite/server.h"

namespace site {

struct Options {
  bool check = false;  // `check DIR`: only the content folder is looked at
  std::string host;
  int port = 0;
  std::string db;
  std::filesystem::path content;
  std::filesystem::path secret;  // by default beside an SQLite file
  ServerSettings server;
  std::array<Rate, kLimits> rates = RateLimits::defaults();
};

// The options, or a sentence for the operator followed by the usage.
std::expected<Options, std::string> parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace site
