// The ZIP writer: entries in order, deflated, without time or extra fields;
// checked by our reader and by zipinfo and Python's zipfile.
#include "outputs/zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "temp_folder.h"
#include "zip_reader.h"

namespace {
namespace fs = std::filesystem;

using Zip = TempFolder;

// The fixed seed makes the same bytes on every run, so a failure can be repeated. Each 32-bit draw
// is cut to its low byte, which gives data that deflate can hardly shrink.
std::string noise(size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// The output of a command, and whether it exited with 0.
std::pair<std::string, bool> run(const std::string& command) {
  std::string out;
  // popen captures standard output only, which is why the commands below add 2>&1: the tool's
  // error text then shows up in the failure message.
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {"", false};
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose waits for the command and returns its status, so it has to come after the output has
  // been read to the end.
  return {out, pclose(p) == 0};
}

TEST_F(Zip, EntriesInOrderDeflatedTimelessWithoutExtras) {
  const std::string big = noise(300000);
  const std::string text(100000, 'x');
  // The entries cover highly repetitive text, no bytes at all and nearly random bytes. Their order
  // is not alphabetical, so a writer that sorted them would fail the comparison by index.
  const outputs::ZipEntry entries[] = {
      {"[Content_Types].xml", "<a/>"},
      {"word/document.xml", text},
      {"empty", ""},
      {"word/media/pic1.png", big},
  };
  auto bytes = outputs::zipArchive(entries);
  ASSERT_TRUE(bytes) << bytes.error();
  auto got = test::readZip(*bytes);
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, entries[i].name);
    EXPECT_EQ(got[i].content, entries[i].bytes) << got[i].name;
    // Method 8 is deflate. It is expected even for the empty entry and the noise, where storing
    // the bytes would be as small or smaller.
    EXPECT_EQ(got[i].method, 8u) << got[i].name;
    // ZIP keeps the date and time twice, in the central directory and in the local header, and
    // readers differ in which they use, so both copies are checked.
    EXPECT_EQ(got[i].dosDate, 0u) << got[i].name;
    EXPECT_EQ(got[i].dosTime, 0u) << got[i].name;
    EXPECT_EQ(got[i].localDate, 0u) << got[i].name;
    EXPECT_EQ(got[i].localTime, 0u) << got[i].name;
    EXPECT_EQ(got[i].centralExtra, 0u) << got[i].name;
    EXPECT_EQ(got[i].localExtra, 0u) << got[i].name;
  }
  // Deflate really compresses what can be compressed.
  EXPECT_LT(bytes->size(), big.size() + 10000);

  fs::path file = dir / "t.zip";
  // The stream closes at the end of this statement, so the archive is complete on disk before the
  // outside tools open it.
  std::ofstream(file, std::ios::binary) << *bytes;
  auto [info, ok] = run("zipinfo -v '" + file.string() + "' 2>&1");
  ASSERT_TRUE(ok) << info;
  // Per entry, zipinfo names the modification time and the extra field's
  // length, for the central directory entry and the local header.
  size_t dates = 0, zeroDates = 0, extras = 0, noExtras = 0;
  // Walks the output line by line, with b at the start of a line and e at its line break. Text
  // after the last line break would not be looked at.
  for (size_t b = 0, e; (e = info.find('\n', b)) != std::string::npos; b = e + 1) {
    std::string line = info.substr(b, e - b);
    if (line.find("file last modified on (DOS date/time):") != std::string::npos) {
      ++dates;
      // An all-zero DOS date reads as year 1980, month 0, day 0, since years count from 1980.
      if (line.ends_with("1980 000 0 00:00:00")) ++zeroDates;
    }
    if (line.find("length of extra field:") != std::string::npos) {
      ++extras;
      if (line.ends_with(" 0 bytes")) ++noExtras;
    }
  }
  // Counting the lines as well as the zero values proves that every entry was reported, and that
  // none carried another date.
  EXPECT_EQ(dates, 4u) << info;
  EXPECT_EQ(zeroDates, 4u) << info;
  EXPECT_EQ(extras, 4u) << info;
  EXPECT_EQ(noExtras, 4u) << info;

  auto [py, pyOk] =
      run("/usr/bin/python3 -c \"import sys, zipfile\n"
          "z = zipfile.ZipFile(sys.argv[1])\n"
          "assert z.testzip() is None\n"
          "for i in z.infolist(): print(i.filename, i.date_time == (1980, 0, 0, 0, 0, 0), "
          "i.extra == b'', i.compress_type == zipfile.ZIP_DEFLATED)\" '" +
          file.string() + "' 2>&1");
  // testzip reads every entry and checks its CRC. A failed assert makes Python exit with an error,
  // which arrives here as false.
  ASSERT_TRUE(pyOk) << py;
  EXPECT_EQ(py,
            "[Content_Types].xml True True True\nword/document.xml True True True\n"
            "empty True True True\nword/media/pic1.png True True True\n");
}

TEST_F(Zip, NoEntriesIsAnEmptyArchive) {
  auto bytes = outputs::zipArchive({});
  ASSERT_TRUE(bytes);
  // 22 bytes is the end of central directory record alone, without a comment.
  EXPECT_EQ(bytes->size(), 22u);
  EXPECT_TRUE(test::readZip(*bytes).empty());
}

}  // namespace
