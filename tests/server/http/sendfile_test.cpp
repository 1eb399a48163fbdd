// Serving a stored file: byte ranges, HTTP dates and the conditional answers.
#include "http/sendfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "temp_folder.h"

namespace {
namespace fs = std::filesystem;
using http::RangeAsk;

// A last position past the end is cut to the final byte, so 90-500 of 100 gives offset 90 and
// length 10, and a suffix longer than the file gives all of it. A range that starts at or past the
// size, or asks for the last 0 bytes, is unsatisfiable. One that runs backwards, lists several
// ranges or holds a number too big for 64 bits counts as no range at all.
TEST(ParseRange, Cases) {
  constexpr auto W = RangeAsk::whole, P = RangeAsk::part, U = RangeAsk::unsatisfiable;
  struct {
    const char* header;
    std::uint64_t size;
    RangeAsk::Kind kind;
    std::uint64_t offset, length;
  } cases[] = {
      {"bytes=0-9", 100, P, 0, 10},
      {"bytes=90-", 100, P, 90, 10},
      {"bytes=90-500", 100, P, 90, 10},
      {"bytes=-10", 100, P, 90, 10},
      {"bytes=-500", 100, P, 0, 100},
      {"bytes=99-99", 100, P, 99, 1},
      {"Bytes= 5 - 6 ", 100, P, 5, 2},
      {"bytes=100-", 100, U, 0, 0},
      {"bytes=200-300", 100, U, 0, 0},
      {"bytes=-0", 100, U, 0, 0},
      {"bytes=0-", 0, U, 0, 0},
      {"bytes=-5", 0, U, 0, 0},
      {"bytes=9-5", 100, W, 0, 0},
      {"bytes=0-1,5-6", 100, W, 0, 0},
      {"items=0-9", 100, W, 0, 0},
      {"bytes=a-b", 100, W, 0, 0},
      {"bytes=-", 100, W, 0, 0},
      {"bytes=5", 100, W, 0, 0},
      {"bytes=99999999999999999999-", 100, W, 0, 0},
      {"", 100, W, 0, 0},
  };
  for (const auto& c : cases) {
    RangeAsk r = http::parseRange(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    // Offset and length mean something only for a part; the zeros in the other rows just fill the
    // columns.
    if (c.kind == P) {
      EXPECT_EQ(r.offset, c.offset) << c.header;
      EXPECT_EQ(r.length, c.length) << c.header;
    }
  }
}

// Only the one fixed form is read back. The older two date forms, a zone other than GMT, a day its
// month lacks, hour 24 and an unknown weekday name all give nullopt.
TEST(HTTPDate, WritesAndReadsTheFixedForm) {
  using namespace std::chrono;
  sys_seconds t = sys_days(1994y / 11 / 6) + 8h + 49min + 37s;
  EXPECT_EQ(http::httpDate(t), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(http::parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), t);
  // A day that exists only in leap years, at its last second, must survive the round trip.
  sys_seconds leap = sys_days(2024y / 2 / 29) + 23h + 59min + 59s;
  EXPECT_EQ(http::parseHTTPDate(http::httpDate(leap)), leap);
  for (const char* bad : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                          "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 31 Feb 1994 08:49:37 GMT",
                          "Sun, 06 Nov 1994 24:49:37 GMT", "Xyz, 06 Nov 1994 08:49:37 GMT", ""})
    EXPECT_EQ(http::parseHTTPDate(bad), std::nullopt) << bad;
}

// A stored file of 1000 known bytes.
class SendFile : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    file = dir / "0123456789abcdef0123.pdf";
    // 7 is odd, so the values repeat only every 256 bytes and a slice taken from a slightly wrong
    // offset cannot match.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // Calls sendFile directly, with no server between. Cache-Control goes in as an extra header, so
  // the tests can see that it reaches full and 304 answers alike.
  http::Reply ask(std::vector<http::Header> headers, std::string method = "GET") {
    http::Request req;
    req.method = method;
    req.headers = std::move(headers);
    return http::sendFile(req, file, "application/pdf", {{"Cache-Control", "max-age=86400"}});
  }
  // Names are compared exactly, case included, and the first match wins. "(none)" keeps a missing
  // header apart from an empty one.
  static std::string header(const http::Reply& r, std::string_view name) {
    for (const auto& h : r.headers)
      if (h.name == name) return h.value;
    return "(none)";
  }
  // The bytes the server would send for a file reply.
  static std::string sent(const http::Reply& r) {
    // The reply must carry a file. A short read would leave zero bytes at the tail and fail the
    // comparison.
    std::string out(r.file->length, '\0');
    r.file->stream->seekg(static_cast<std::streamoff>(r.file->offset));
    r.file->stream->read(out.data(), static_cast<std::streamsize>(out.size()));
    return out;
  }

  fs::path file;
  std::string bytes;
};

TEST_F(SendFile, WholeFileAndOneRange) {
  http::Reply whole = ask({});
  EXPECT_EQ(whole.status, 200);
  ASSERT_TRUE(whole.file);
  EXPECT_EQ(sent(whole), bytes);
  EXPECT_TRUE(whole.body.empty());
  EXPECT_EQ(header(whole, "Content-Type"), "application/pdf");
  EXPECT_EQ(header(whole, "Cache-Control"), "max-age=86400");
  EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");

  http::Reply part = ask({{"Range", "bytes=100-199"}});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(header(part, "Content-Range"), "bytes 100-199/1000");
  // Both ends of a range count, so 100-199 is 100 bytes.
  EXPECT_EQ(sent(part), bytes.substr(100, 100));

  // Byte 999 is the last one, so 1000 is the first start that cannot be met.
  http::Reply outside = ask({{"Range", "bytes=1000-"}});
  EXPECT_EQ(outside.status, 416);
  EXPECT_FALSE(outside.file);
  EXPECT_EQ(header(outside, "Content-Range"), "bytes */1000");

  // Other methods get the file as it is: no range, no condition.
  http::Reply post = ask({{"Range", "bytes=0-0"}, {"If-None-Match", "*"}}, "POST");
  EXPECT_EQ(post.status, 200);
  EXPECT_EQ(post.file->length, 1000u);
}

TEST_F(SendFile, ConditionalAnswers) {
  http::Reply first = ask({});
  std::string tag = header(first, "ETag"), date = header(first, "Last-Modified");
  // A missing tag would come back as "(none)" and stop the test here, before the rows built from
  // it run.
  ASSERT_EQ(tag.front(), '"');
  struct {
    std::vector<http::Header> headers;
    int status;
  } cases[] = {
      {{{"If-None-Match", tag}}, 304},
      {{{"If-None-Match", "\"other\", W/" + tag}}, 304},
      {{{"If-None-Match", "*"}}, 304},
      {{{"If-None-Match", "\"other\""}}, 200},
      {{{"If-Modified-Since", date}}, 304},
      {{{"If-Modified-Since", "Mon, 01 Jan 1990 00:00:00 GMT"}}, 200},
      {{{"If-Modified-Since", "not a date"}}, 200},
      // The tag decides when both are sent.
      {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", date}}, 200},
      {{{"Range", "bytes=0-9"}, {"If-Range", tag}}, 206},
      {{{"Range", "bytes=0-9"}, {"If-Range", date}}, 206},
      {{{"Range", "bytes=0-9"}, {"If-Range", "\"old\""}}, 200},
      {{{"Range", "bytes=0-9"}, {"If-Range", "W/" + tag}}, 200},
      {{{"Range", "bytes=0-9"}, {"If-Range", "Mon, 01 Jan 1990 00:00:00 GMT"}}, 200},
  };
  // If-None-Match ignores the W/ mark, but If-Range does not accept a weak tag. An If-Range that
  // fails drops the range and sends the whole file with 200.
  for (const auto& c : cases) {
    http::Reply r = ask(c.headers);
    EXPECT_EQ(r.status, c.status) << c.headers[0].name << ": " << c.headers[0].value;
    if (c.status == 304) {
      EXPECT_FALSE(r.file);
      EXPECT_EQ(header(r, "ETag"), tag);
      EXPECT_EQ(header(r, "Cache-Control"), "max-age=86400");
    }
  }
  EXPECT_EQ(ask({{"If-None-Match", tag}}, "HEAD").status, 304);
}

TEST_F(SendFile, ChangedFileGetsANewTag) {
  std::string tag = header(ask({}), "ETag");
  // Opening truncates, so the file goes from 1000 bytes to 7 and differs in size even if both
  // writes get the same file time.
  std::ofstream(file, std::ios::binary) << "shorter";
  http::Reply again = ask({{"If-None-Match", tag}});
  EXPECT_EQ(again.status, 200);
  EXPECT_NE(header(again, "ETag"), tag);
}

TEST_F(SendFile, MissingFileOrFolderIsNotFound) {
  file = dir / "aaaaaa.png";
  EXPECT_EQ(ask({}).status, 404);
  EXPECT_EQ(ask({}).body, "404 page not found\n");
  // The path now exists but is a folder, which must also answer 404.
  fs::create_directory(file);
  EXPECT_EQ(ask({}).status, 404);
}

}  // namespace
