// Word files (Office Open XML) written from a simple description of a
// document: a title, a footer line and a list of blocks. Every document is
// right to left, in Hebrew, on A4 paper. The XML is built as text, piece by
// piece, and packed into a ZIP archive with deflate.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "outputs/route.h"

namespace outputs {

// One run of text, or one picture when img is not empty.
struct DocRun {
  std::string text;      // "\n" starts a new line inside the paragraph
  std::string_view img;  // a data address of a PNG or JPEG picture (see image())
  std::string imgOwned;  // img unescaped, when the request wrote it with escapes
  std::int64_t w = 0;    // picture width in points, 1 to 500, else 80
  std::int64_t h = 0;    // picture height in points, 1 to 700, else the width
  bool b = false;
  std::string color;      // six hexadecimal digits, else no colour
  std::int64_t size = 0;  // points, 1 to 96, else the paragraph's default

  std::string_view image() const { return imgOwned.empty() ? img : imgOwned; }
};

struct DocCell {
  std::vector<std::vector<DocRun>> paras;  // none gives one empty paragraph
  std::string shade;                       // six hexadecimal digits, else none
};

// t chooses the kind: "p", "h1", "h2", "break" or "table"; any other is
// skipped. Each other member applies only to some kinds.
struct DocBlock {
  std::string t;
  std::vector<DocRun> runs;                // p, h1, h2
  std::string align;                       // p, h1, h2: "center", else none
  std::vector<std::vector<DocCell>> rows;  // table; rows may differ in length
  bool head = false;                       // table: the first row repeats on each page
  std::vector<std::int64_t> widths;        // table: percent of the width, by column
  std::int64_t height = 0;                 // table: least row height in points
  std::string border;                      // table: "dashed", else single lines
  std::int64_t space = 0;                  // p: space after in points; 0 means 6
  bool keep = false;                       // p, table: keep with the next paragraph
  bool center = false;                     // table: centre every cell's content
};

struct Doc {
  std::string title;   // written into the document's properties only
  std::string credit;  // the footer line on every page
  std::vector<DocBlock> blocks;
};

// Reads a Doc from its JSON text; names match without regard to letter case,
// members not listed are ignored, a member of another kind fails the whole.
// Picture data stays a view into `text` where it has no escapes, so text must
// outlive doc.
bool readDoc(std::string_view text, Doc& doc);

// Text escaped for XML: & < > " ' and tab, line feed, carriage return as
// references; a character XML does not allow, or a byte that is not valid
// UTF-8, becomes U+FFFD.
std::string xmlText(std::string_view s);

struct DocPicture {
  std::string kind;  // "png" or "jpg"
  std::string bytes;
};

// The writer of one document's body. It collects the document's pictures as
// they are met, so every document has its own and several can be written at
// once.
class DocWriter {
 public:
  // One paragraph (w:p) of the runs.
  std::string para(std::span<const DocRun> runs, std::string_view style, std::string_view align,
                   std::int64_t defaultSize, std::int64_t spaceAfter, bool keepNext);
  // One run of text, or of a picture (see picture()).
  std::string run(std::int64_t defaultSize, const DocRun& r);
  // One inline picture, added to pictures(); nothing when img is not a PNG
  // or JPEG data address with base64 that decodes to at least one byte.
  std::string picture(const DocRun& r);
  // A table and the small paragraph after it; nothing at all when no row
  // has a cell.
  std::string table(const DocBlock& block);
  // The relationship element of each picture so far.
  std::string picRels() const;
  // The whole body of the blocks, in order.
  std::string body(std::span<const DocBlock> blocks);

  const std::vector<DocPicture>& pictures() const { return pics_; }

 private:
  std::vector<DocPicture> pics_;
};

// The DOCX bytes of the document, stamped with the time `now` (UTC, to the
// second); or the archive writer's error.
std::expected<std::string, std::string> makeDocx(
    std::string_view title, std::string_view credit, std::span<const DocBlock> blocks,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// /api/docx: {"name", "doc"} becomes a new file name.docx in the output
// folder (safeName, freePath), written in one go and opened; answers
// {"path"}. Fails with the reader's sentence, or kDocxFailed when the file
// cannot be built or written, and then leaves no file behind.
Result docxRoute(http::Request& req, const ReadBody& read);

}  // namespace outputs
