#include "platform/cmdline.h"

namespace platform {

std::string quoteArg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote: there each one is
    // doubled, and the quote itself escaped; elsewhere they stand as they are.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows: backslashes before it are doubled too.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::optional<std::string> commandLine(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].find('"') != std::string::npos) return std::nullopt;
  for (const auto& a : argv)
    if (a.find('\0') != std::string::npos) return std::nullopt;
  std::string line = "\"" + argv[0] + "\"";
  for (std::size_t i = 1; i < argv.size(); ++i) {
    line += ' ';
    line += quoteArg(argv[i]);
  }
  return line;
}

}  // namespace platform
