// Media names and the headers of a media request on arbitrary texts: the
// name pattern, Range against files of several sizes, and HTTP dates.
#include "service/media.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "http/sendfile.h"

namespace {

using fuzz::require;

constexpr std::string_view kExtensions[] = {".jpg", ".png", ".webp", ".gif", ".pdf"};

// The name pattern written out apart from the server's: 6 to 40 lowercase
// letters and digits, then one of the five extensions.
bool matchesPattern(std::string_view name) {
  size_t stem = 0;
  while (stem < name.size() &&
         ((name[stem] >= 'a' && name[stem] <= 'z') || (name[stem] >= '0' && name[stem] <= '9')))
    ++stem;
  if (stem < 6 || stem > 40) return false;
  for (std::string_view extension : kExtensions)
    if (name.substr(stem) == extension) return true;
  return false;
}

void checkName(std::string_view name) {
  bool taken = service::isMediaName(name);
  require(taken == matchesPattern(name), "isMediaName follows the pattern");
  if (!taken) return;
  require(name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos,
          "no separator");
  require(name.find("..") == std::string_view::npos, "no parent step");
  for (char c : name) require(c < 'A' || c > 'Z', "no upper case");
  std::string_view extension = name.substr(name.find('.'));
  require(service::mediaExtension(service::mediaContentType(name)) == extension,
          "the content type belongs to the extension");
}

void checkRange(std::string_view header, std::uint64_t size) {
  http::RangeAsk ask = http::parseRange(header, size);
  if (ask.kind != http::RangeAsk::part) {
    require(ask.offset == 0 && ask.length == 0, "no stretch unless a part");
    return;
  }
  require(ask.length > 0, "a part is never empty");
  require(ask.offset < size && ask.length <= size - ask.offset, "a part lies inside the file");
}

void checkDate(std::string_view text) {
  auto date = http::parseHTTPDate(text);
  if (!date) return;
  std::string written = http::httpDate(*date);
  require(http::parseHTTPDate(written) == date, "a written date reads back");
  // The day name is not checked against the date, and second 60 is the next
  // minute's first.
  if (text.substr(23, 2) != "60")
    require(written.substr(5) == text.substr(5), "the date is read as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Sizes near the edges matter most: empty, tiny, and near the top of 64 bits.
  std::uint64_t fileSize = in.ConsumeIntegral<std::uint64_t>();
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      fileSize %= 4;
      break;
    case 1:
      fileSize %= 100000;
      break;
    case 2:
      fileSize = UINT64_MAX - fileSize % 4;
      break;
    default:
      break;
  }
  std::string text = in.ConsumeRemainingBytesAsString();
  checkName(text);
  checkRange(text, fileSize);
  checkDate(text);
  return 0;
}
