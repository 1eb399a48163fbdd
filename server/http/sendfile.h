// Serving a stored file over HTTP: streamed from an open handle, with single
// byte ranges and conditional requests (ETag and modification date).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace http {

// What a Range header asks of a file of a given size. `whole` when the header
// is absent, malformed, of another unit or lists more than one range (the
// whole file is sent then); `unsatisfiable` when its one range lies outside
// the file (416).
struct RangeAsk {
  enum Kind { whole, part, unsatisfiable } kind = whole;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
RangeAsk parseRange(std::string_view header, std::uint64_t size);

// An HTTP date, "Sun, 06 Nov 1994 08:49:37 GMT", and its reading; nothing
// when the text is not in that form.
std::string httpDate(std::chrono::sys_seconds time);
std::optional<std::chrono::sys_seconds> parseHTTPDate(std::string_view text);

// Answers a request for the regular file at path: 200 with the whole file,
// 206 with one range, 416 with "Content-Range: bytes */SIZE" for a range
// outside it, 304 when the client's copy is current by If-None-Match or, when
// that is absent, If-Modified-Since; 404 "404 page not found" when there is no
// such file. Ranges and conditions apply to GET and HEAD only. The file
// answers carry contentType, ETag, Last-Modified and the extra headers; the
// body is streamed by the server from the open file.
Reply sendFile(const Request& req, const std::filesystem::path& path, std::string_view contentType,
               const std::vector<Header>& extra);

}  // namespace http
