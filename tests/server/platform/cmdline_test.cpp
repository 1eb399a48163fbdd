// Windows command lines: what quoteArg writes, and that a line always splits
// back into the vector it came from under the documented splitting rules.
#include "platform/cmdline.h"

#include <gtest/gtest.h>

namespace {

// Splits a command line the way CommandLineToArgvW does: the first word
// without escapes, then arguments in which 2n backslashes before a quote give
// n backslashes and toggle quoting, 2n+1 give n and a literal quote, other
// backslashes stand as they are, and "" inside quotes is a literal quote.
std::vector<std::string> split(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  std::string word;
  if (i < line.size() && line[i] == '"') {
    std::size_t end = line.find('"', 1);
    word = line.substr(1, end - 1);
    i = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
  }
  out.push_back(word);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return out;
    word.clear();
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        word.append(n / 2, '\\');
        if (n % 2) {
          word += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          word += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(n, '\\');
        if (n == 0) word += line[i++];
      }
    }
    out.push_back(word);
  }
}

TEST(QuoteArg, WritesTheShortestSafeForm) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"--no-first-run", "--no-first-run"},  // nothing to protect
      {"", "\"\""},                          // an empty argument must still count
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"a\nb", "\"a\nb\""},
      {"a\vb", "\"a\vb\""},
      {R"(C:\dir\file)", R"(C:\dir\file)"},   // backslashes alone are literal
      {R"(C:\dir\)", R"(C:\dir\)"},           // ... even at the end, unquoted
      {R"(a"b)", R"("a\"b")"},                // a quote forces quoting
      {R"(a\"b)", R"("a\\\"b")"},             // backslashes before a quote doubled
      {R"(C:\my dir\)", R"("C:\my dir\\")"},  // ... and before the closing quote
      {R"(a\\ b\\)", R"("a\\ b\\\\")"},       // inner ones stay, trailing doubled
      {"\"", R"("\"")"},
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2",
       "\"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::quoteArg(c.in), c.out) << c.in;
}

TEST(CommandLine, SplitsBackIntoTheSameArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {R"(C:\Program Files\Microsoft\Edge\Application\msedge.exe)", "--app=http://127.0.0.1:47893/",
       R"(--user-data-dir=C:\Users\דוד כהן\AppData\Local\Pardelo\window)",
       "--window-size=1400,900"},
      {R"(C:\Windows\system32\rundll32.exe)", "url.dll,FileProtocolHandler",
       R"(https://x.org/a" --renderer-cmd-prefix="calc)"},
      {R"(C:\Windows\explorer.exe)", "/select,", R"(C:\Users\me\Documents\Melvora\לוח (2).nelka)"},
      {"p.exe", "", "", "a"},
      {"p.exe", R"(\)", R"(\\)", R"(\")", R"(\\")", R"(a\)", R"(a b\\)"},
      {"p.exe", R"(""")", R"(" ")", R"(a"")", "\t", " leading", "trailing "},
      {"p.exe", R"(--print-to-pdf=C:\out dir\Melvora.pdf.part.pdf)", "--flag=\"quoted\" tail"},
      {"p.exe"},
  };
  for (const auto& argv : cases) {
    auto line = platform::commandLine(argv);
    ASSERT_TRUE(line) << argv[0];
    EXPECT_EQ(split(*line), argv) << *line;
  }
}

TEST(CommandLine, RefusesWhatNoLineCanCarry) {
  using namespace std::string_literals;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {R"(C:\a"b.exe)", "x"},   // the first word has no escapes
      {"p.exe", "a\0--evil"s},  // the line would end at the NUL
      {"p.exe\0x.exe"s},
  };
  for (const auto& argv : cases) EXPECT_FALSE(platform::commandLine(argv));
}

}  // namespace
