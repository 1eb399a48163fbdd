// The Word writer's XML pieces, written exactly, and whole documents read
// back from their archive.
#include "outputs/docx.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/base64.h"
#include "shell/identity.h"
#include "zip_reader.h"

namespace {

using outputs::DocBlock;
using outputs::DocRun;
using outputs::DocWriter;

// Only the text is set; a test that needs bold, colour or size changes the run it gets back.
DocRun text(std::string t) {
  DocRun r;
  r.text = std::move(t);
  return r;
}

// The address is copied into the run, so it may come from a temporary string. Runs filled by
// readDoc hold a view into the body instead. A width or height of 0 asks for no particular size.
DocRun picture(std::string_view img, std::int64_t w = 0, std::int64_t h = 0) {
  DocRun r;
  r.imgOwned = std::string(img);
  r.w = w;
  r.h = h;
  return r;
}

// The opening shared by the expected text runs. The properties after it keep one order: bold,
// colour, size, then direction.
constexpr std::string_view kRunHead =
    R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/>)";

// Sizes are given in points and written in half points, so 12 becomes 24 and 96, the largest size
// taken, becomes 192. A size of 0 or 97 falls back to the default passed in, here 22, written as
// 44.
TEST(DocxRun, Pieces) {
  DocRun bold = text("x");
  bold.b = true;
  DocRun lower = text("x");
  lower.color = "a1b2c3";
  DocRun hash = text("x");
  hash.color = "#A1B2C3";
  DocRun named = text("x");
  named.color = "red";
  DocRun size0 = text("x"), size96 = text("x"), size97 = text("x");
  size96.size = 96;
  size97.size = 97;
  struct {
    const char* what;
    DocRun run;
    std::int64_t defaultSize;
    std::string want;
  } cases[] = {
      {"plain", text("שלום"), 12,
       std::string(kRunHead) +
           R"(<w:sz w:val="24"/><w:szCs w:val="24"/><w:rtl/></w:rPr><w:t xml:space="preserve">שלום</w:t></w:r>)"},
      {"bold", bold, 12,
       std::string(kRunHead) +
           R"(<w:b/><w:bCs/><w:sz w:val="24"/><w:szCs w:val="24"/><w:rtl/></w:rPr><w:t xml:space="preserve">x</w:t></w:r>)"},
      {"lower-case colour kept as given", lower, 12,
       std::string(kRunHead) +
           R"(<w:color w:val="a1b2c3"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:rtl/></w:rPr><w:t xml:space="preserve">x</w:t></w:r>)"},
      {"size 0 takes a heading's default", size0, 22,
       std::string(kRunHead) +
           R"(<w:sz w:val="44"/><w:szCs w:val="44"/><w:rtl/></w:rPr><w:t xml:space="preserve">x</w:t></w:r>)"},
      {"size 97 falls back", size97, 22,
       std::string(kRunHead) +
           R"(<w:sz w:val="44"/><w:szCs w:val="44"/><w:rtl/></w:rPr><w:t xml:space="preserve">x</w:t></w:r>)"},
      {"size 96", size96, 22,
       std::string(kRunHead) +
           R"(<w:sz w:val="192"/><w:szCs w:val="192"/><w:rtl/></w:rPr><w:t xml:space="preserve">x</w:t></w:r>)"},
      {"two lines", text("a\nb"), 12,
       std::string(kRunHead) +
           R"(<w:sz w:val="24"/><w:szCs w:val="24"/><w:rtl/></w:rPr><w:t xml:space="preserve">a</w:t><w:br/><w:t xml:space="preserve">b</w:t></w:r>)"},
      {"empty text is one empty line", text(""), 12,
       std::string(kRunHead) +
           R"(<w:sz w:val="24"/><w:szCs w:val="24"/><w:rtl/></w:rPr><w:t xml:space="preserve"></w:t></w:r>)"},
      {"escaped", text("<a & 'b'>\t\r"), 12,
       std::string(kRunHead) +
           R"(<w:sz w:val="24"/><w:szCs w:val="24"/><w:rtl/></w:rPr><w:t xml:space="preserve">&lt;a &amp; &#39;b&#39;&gt;&#x9;&#xD;</w:t></w:r>)"},
  };
  // Each row gets a fresh writer, because a writer keeps its pictures and their numbers from one
  // call to the next.
  for (auto& c : cases) {
    DocWriter w;
    EXPECT_EQ(w.run(c.defaultSize, c.run), c.want) << c.what;
  }
  // A colour with a number sign, or a name, is left out.
  DocWriter w;
  EXPECT_EQ(w.run(12, hash), w.run(12, text("x")));
  EXPECT_EQ(w.run(12, named), w.run(12, text("x")));
}

// Bytes that are not valid UTF-8 are replaced one by one, so the three bytes of a surrogate half
// give three marks. U+FFFE is well-formed UTF-8 but not allowed in XML, and gives one. A newline
// is escaped here, while run() turns it into a line break. The row with a zero byte passes its
// length, since a plain literal would end at that byte.
TEST(DocxText, EscapesAndReplacesWhatXMLCannotHold) {
  struct {
    std::string in, out;
  } cases[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&#34;e&#39;f"},
      {"\t\n\r", "&#x9;&#xA;&#xD;"},
      {std::string("a\0b\x01", 4), "a\uFFFDb\uFFFD"},
      {"\xFF", "\uFFFD"},                                // not UTF-8
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate half
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xEF\xBF\xBE", "\uFFFD"},                        // U+FFFE
      {"א😀\u05B4", "א😀\u05B4"},
  };
  for (const auto& c : cases) EXPECT_EQ(outputs::xmlText(c.in), c.out) << c.in;
}

// The arguments after the runs are style, alignment, default text size, space after in points, and
// whether to keep with the next paragraph.
TEST(DocxParagraph, SpacingStyleAlignKeep) {
  DocWriter w;
  // Spacing is written in twentieths of a point, so 4 becomes 80. The default size of 6 leaves no
  // trace when there are no runs.
  EXPECT_EQ(w.para({}, "", "", 6, 4, false),
            R"(<w:p><w:pPr><w:bidi/><w:spacing w:before="0" w:after="80"/></w:pPr></w:p>)");
  EXPECT_EQ(
      w.para({}, "Heading1", "center", 22, 8, true),
      R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:keepNext/><w:bidi/><w:spacing w:before="0" w:after="160"/><w:jc w:val="center"/></w:pPr></w:p>)");
  // Only exactly "center" centres.
  EXPECT_EQ(w.para({}, "", "Center", 12, 6, false), w.para({}, "", "", 12, 6, false));

  // The space after a "p" block: 0 means 6 points; others as given, within
  // what Word takes.
  struct {
    std::int64_t space;
    const char* after;
  } cases[] = {{0, "120"},      {3, "60"},       {-5, "120"},
               {1584, "31680"}, {1585, "31680"}, {INT64_MAX, "31680"}};
  // 1584 points make 31680 twentieths, the most that is written. A negative space is treated like
  // 0 and gives 6 x 20 = 120. INT64_MAX must be limited before it is multiplied, or the product
  // would overflow.
  for (const auto& c : cases) {
    DocBlock p;
    p.t = "p";
    p.space = c.space;
    EXPECT_EQ(w.body(std::span(&p, 1)),
              std::string(R"(<w:p><w:pPr><w:bidi/><w:spacing w:before="0" w:after=")") + c.after +
                  R"("/></w:pPr></w:p>)")
        << c.space;
  }
}

// Each kind is compared with the para() call it should amount to, which pins its defaults: 22
// points with 8 after for h1, 15 with 6 for h2, and 12 with 6 for p. A kind the writer does not
// know gives nothing, even when it has runs.
TEST(DocxBody, BlockKinds) {
  DocBlock h1, h2, br, other, keep;
  h1.t = "h1";
  h1.runs = {text("a")};
  h1.keep = true;  // not for headings: the style keeps them with the next
  h2.t = "h2";
  br.t = "break";
  other.t = "img";
  other.runs = {text("never")};
  keep.t = "p";
  keep.keep = true;
  keep.align = "center";
  DocWriter w;
  EXPECT_EQ(w.body(std::span(&h1, 1)), w.para(h1.runs, "Heading1", "", 22, 8, false));
  EXPECT_EQ(w.body(std::span(&h2, 1)), w.para({}, "Heading2", "", 15, 6, false));
  EXPECT_EQ(w.body(std::span(&br, 1)),
            R"(<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:br w:type="page"/></w:r></w:p>)");
  EXPECT_EQ(w.body(std::span(&other, 1)), "");
  EXPECT_EQ(w.body(std::span(&keep, 1)), w.para({}, "", "center", 12, 6, true));
}

constexpr std::string_view kPNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg"
    "==";

std::string pngAddress() { return "data:image/png;base64," + std::string(kPNG); }

// Sizes are written at 12700 units to the point, so 80 becomes 1016000. A width outside 1 to 500
// becomes 80, and a height outside 1 to 700 becomes the width in use: 600 x 100 is written as 80 x
// 100, and -3 x 701 as 80 x 80.
TEST(DocxPicture, SizesKindsAndRefusals) {
  struct {
    std::int64_t w, h;
    const char* cx;
    const char* cy;
  } sizes[] = {
      {0, 0, "1016000", "1016000"},      // 80 x 80
      {600, 100, "1016000", "1270000"},  // 80 x 100
      {500, 700, "6350000", "8890000"},
      {120, 0, "1524000", "1524000"},  // the height follows the width used
      {-3, 701, "1016000", "1016000"},
  };
  for (const auto& s : sizes) {
    DocWriter w;
    std::string xml = w.picture(picture(pngAddress(), s.w, s.h));
    EXPECT_NE(xml.find(std::string("<wp:extent cx=\"") + s.cx + "\" cy=\"" + s.cy + "\"/>"),
              std::string::npos)
        << s.w << "x" << s.h << ": " << xml;
    // The size stands in two places, the inline frame and the picture's own shape, and both must
    // agree.
    EXPECT_NE(xml.find(std::string("<a:ext cx=\"") + s.cx + "\" cy=\"" + s.cy + "\"/>"),
              std::string::npos);
  }

  DocWriter w;
  std::string first = w.run(12, picture(pngAddress()));
  // The same writer is used again, so numbering goes on at 2. The same data is sent under another
  // type to show that the file ending follows the type named in the address, not the bytes.
  std::string second = w.run(12, picture("data:image/jpeg;base64," + std::string(kPNG), 10, 20));
  EXPECT_EQ(
      first,
      R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="1016000" cy="1016000"/><wp:docPr id="1" name="Picture 1"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="1" name="pic1.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="img1"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1016000" cy="1016000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)");
  EXPECT_NE(second.find(R"(<pic:cNvPr id="2" name="pic2.jpg"/>)"), std::string::npos);
  EXPECT_NE(second.find(R"(<a:blip r:embed="img2"/>)"), std::string::npos);
  ASSERT_EQ(w.pictures().size(), 2u);
  EXPECT_EQ(w.pictures()[0].kind, "png");
  EXPECT_EQ(w.pictures()[1].kind, "jpg");
  // What is kept is the decoded bytes, ready to be stored in the archive.
  EXPECT_EQ(w.pictures()[0].bytes, *common::base64Decode(kPNG));
  // The ids must be those the runs name in r:embed, and the targets those of the stored files;
  // otherwise Word cannot find the picture.
  EXPECT_EQ(w.picRels(),
            "<Relationship Id=\"img1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"media/pic1.png\"/>\n"
            "<Relationship Id=\"img2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"media/pic2.jpg\"/>\n");

  // Left out, whatever the rest of the run says: no picture, no text.
  const std::string refused[] = {
      "data:image/gif;base64," + std::string(kPNG),
      "data:image/png;base64,",
      "data:image/png;base64,!!!!",
      "data:image/png;base64,QQ",    // no padding
      "data:image/png;base64,====",  // decodes to nothing
      "data:image/png;base64," + std::string(kPNG) + "\n",
      "DATA:image/png;base64," + std::string(kPNG),
      " data:image/png;base64," + std::string(kPNG),
  };
  // A run whose picture is refused writes neither picture nor text, and it leaves no entry behind.
  // An entry would put a file in the archive that nothing shows.
  for (const auto& img : refused) {
    DocWriter none;
    DocRun r = picture(img);
    r.text = "not shown";
    EXPECT_EQ(none.run(12, r), "") << img;
    EXPECT_TRUE(none.pictures().empty()) << img;
  }
}

TEST(DocxPicture, LongDataAddressNeedsNoPattern) {
  // Several megabytes of picture: a pattern engine that recurses per
  // character would overflow the stack here.
  std::string bytes(3 << 20, '\x7f');
  DocWriter w;
  EXPECT_FALSE(w.picture(picture("data:image/png;base64," + common::base64Encode(bytes))).empty());
  ASSERT_EQ(w.pictures().size(), 1u);
  EXPECT_EQ(w.pictures()[0].bytes.size(), bytes.size());
}

// Makes one row for each number, with that many empty cells: {2, 1} is a row of two cells and a
// row of one.
DocBlock table(std::vector<size_t> cells) {
  DocBlock t;
  t.t = "table";
  for (size_t n : cells) t.rows.emplace_back(n);
  return t;
}

// Collects, in document order, each piece from an opening text up to and including the next
// closing character. Two such lists can then be compared whole, which checks count, order and
// values together.
std::vector<std::string> all(const std::string& xml, std::string_view open, char close = '>') {
  std::vector<std::string> out;
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1))
    out.push_back(xml.substr(at, xml.find(close, at) - at + 1));
  return out;
}

// The longest row sets the number of columns, and the full width is 10200. A width is a percentage
// of that, so 50 gives 5100, and one above 100 is cut to 100. A width that is missing, 0 or
// negative gives an equal share, 10200 / 3 = 3400. Division drops the remainder, so seven columns
// get 1457 each. The widths are not scaled to add up to the whole.
TEST(DocxTable, ColumnsAndWidths) {
  struct {
    std::vector<size_t> cells;
    std::vector<std::int64_t> widths;
    std::vector<std::string> grid;
  } cases[] = {
      {{3, 1}, {}, {"3400", "3400", "3400"}},
      {{3}, {50, 30}, {"5100", "3060", "3400"}},
      {{3}, {0, -20, 40}, {"3400", "3400", "4080"}},
      {{7}, {}, {"1457", "1457", "1457", "1457", "1457", "1457", "1457"}},
      {{2}, {INT64_MAX, 150}, {"10200", "10200"}},
  };
  for (const auto& c : cases) {
    DocBlock t = table(c.cells);
    t.widths = c.widths;
    DocWriter w;
    std::string xml = w.table(t);
    std::vector<std::string> want, cells;
    for (const auto& g : c.grid) want.push_back("<w:gridCol w:w=\"" + g + "\"/>");
    EXPECT_EQ(all(xml, "<w:gridCol "), want);
    // Every row has every column, each cell with its column's width.
    for (size_t r = 0; r < c.cells.size(); ++r)
      for (const auto& g : c.grid) cells.push_back("<w:tcW w:w=\"" + g + "\" w:type=\"dxa\"/>");
    EXPECT_EQ(all(xml, "<w:tcW "), cells);
  }
}

// Paragraphs are taken from para(), which has its own test, so only the table's own markup is
// spelled out here. The second row is one cell short and must be filled up to two.
TEST(DocxTable, WholeTableExactly) {
  DocBlock t = table({2, 1});
  t.head = true;
  t.height = 20;
  t.border = "dashed";
  t.center = true;
  t.keep = true;
  t.rows[0][0].shade = "EEEEEE";
  // Two paragraphs, the second without runs. The other cells have none at all and still get one
  // empty paragraph, since Word requires a cell to end with a paragraph.
  t.rows[0][0].paras = {{text("א")}, {}};
  // A shade with a number sign is left out, as a run's colour is, so this cell has no shading
  // element.
  t.rows[0][1].shade = "#EEEEEE";
  DocWriter w;
  std::string cellStart =
      R"(<w:tc><w:tcPr><w:tcW w:w="5100" w:type="dxa"/><w:vAlign w:val="center"/>)";
  // Cell text defaults to 11 points with 2 after. The first row's paragraphs keep with the next
  // and the last row's do not, so the table stays in one piece without being tied to what follows
  // it.
  std::string keepPara = w.para({}, "", "center", 11, 2, true);
  std::string lastPara = w.para({}, "", "center", 11, 2, false);
  std::string border = R"( w:val="dashed" w:sz="6" w:space="0" w:color="9A9A9A"/>)";
  // The height of 20 points becomes 400, and only the first row is marked as a header. The small
  // paragraph at the end belongs to the table's output: Word joins two tables that have no
  // paragraph between them.
  std::string want =
      R"(<w:tbl><w:tblPr><w:bidiVisual/><w:tblW w:w="10200" w:type="dxa"/><w:tblLayout w:type="fixed"/><w:tblBorders>)"
      "<w:top" +
      border + "<w:left" + border + "<w:bottom" + border + "<w:right" + border + "<w:insideH" +
      border + "<w:insideV" + border +
      R"(</w:tblBorders><w:tblCellMar><w:top w:w="60" w:type="dxa"/><w:left w:w="100" w:type="dxa"/><w:bottom w:w="60" w:type="dxa"/><w:right w:w="100" w:type="dxa"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w="5100"/><w:gridCol w:w="5100"/></w:tblGrid>)"
      R"(<w:tr><w:trPr><w:cantSplit/><w:tblHeader/><w:trHeight w:val="400" w:hRule="atLeast"/></w:trPr>)" +
      cellStart + R"(<w:shd w:val="clear" w:color="auto" w:fill="EEEEEE"/></w:tcPr>)" +
      w.para(std::vector{text("א")}, "", "center", 11, 2, true) + keepPara + "</w:tc>" + cellStart +
      "</w:tcPr>" + keepPara + "</w:tc></w:tr>" +
      R"(<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val="400" w:hRule="atLeast"/></w:trPr>)" +
      cellStart + "</w:tcPr>" + lastPara + "</w:tc>" + cellStart + "</w:tcPr>" + lastPara +
      "</w:tc></w:tr></w:tbl>" + w.para({}, "", "", 6, 4, false);
  EXPECT_EQ(w.table(t), want);
}

TEST(DocxTable, KeepHeightBorderAndEmptyTables) {
  DocBlock four = table({1, 1, 1, 1});
  four.keep = true;
  DocWriter w;
  std::string xml = w.table(four);
  // Rows 1 to 3 keep with the next; the last row, and the paragraph after
  // the table, do not.
  EXPECT_EQ(all(xml, "<w:keepNext/>").size(), 3u);
  // The last keep mark must come before the last row begins, which shows that it is the final row
  // that goes without one.
  EXPECT_LT(xml.rfind("<w:keepNext/>"), xml.rfind("<w:tr>"));
  // No border, head or height was set on this table: the border falls back to single, and the
  // other two leave no element.
  EXPECT_NE(xml.find(R"(<w:top w:val="single")"), std::string::npos);
  EXPECT_EQ(xml.find("<w:tblHeader/>"), std::string::npos);
  EXPECT_EQ(xml.find("<w:trHeight"), std::string::npos);

  DocBlock tall = table({1});
  tall.height = INT64_MAX;
  // The height has the same limit as paragraph spacing, 31680 twentieths, or 1584 points.
  EXPECT_NE(w.table(tall).find(R"(<w:trHeight w:val="31680" w:hRule="atLeast"/>)"),
            std::string::npos);
  DocBlock negative = table({1});
  negative.height = -4;
  // A negative height counts as none, so Word sizes the row by its content.
  EXPECT_EQ(w.table(negative).find("<w:trHeight"), std::string::npos);

  // No rows, or only empty ones: nothing at all, not even the paragraph after.
  EXPECT_EQ(w.table(table({})), "");
  EXPECT_EQ(w.table(table({0, 0})), "");
}

TEST(DocxRead, MembersKindsAndViews) {
  // Must outlive doc, because a picture read from it stays a view into this string. The odd
  // capitals and the extra member check that names match in any case and that unknown ones are
  // skipped.
  std::string body = R"({"Title":"t","CREDIT":"c","extra":[1],"blocks":[
    {"t":"p","space":3,"keep":true,"runs":[{"text":"a","b":true,"Color":"ff0000","size":14},
                                           {"img":"data:image/png;base64,AAAA","w":5,"h":6}]},
    {"t":"table","head":true,"widths":[50,30],"height":9,"border":"dashed","center":true,
     "rows":[[{"paras":[[{"text":"x"}],[]],"shade":"EEEEEE"}],[]]},
    {"t":"p","runs":[{"img":"data:image\/png;base64,AAAA"}]}]})";
  outputs::Doc doc;
  ASSERT_TRUE(outputs::readDoc(body, doc));
  EXPECT_EQ(doc.title, "t");
  EXPECT_EQ(doc.credit, "c");
  ASSERT_EQ(doc.blocks.size(), 3u);
  const auto& p = doc.blocks[0];
  EXPECT_EQ(p.space, 3);
  EXPECT_TRUE(p.keep);
  ASSERT_EQ(p.runs.size(), 2u);
  EXPECT_EQ(p.runs[0].color, "ff0000");
  EXPECT_EQ(p.runs[0].size, 14);
  EXPECT_TRUE(p.runs[0].b);
  EXPECT_EQ(p.runs[1].image(), "data:image/png;base64,AAAA");
  // The picture is a view into the body, not a copy.
  EXPECT_GE(p.runs[1].image().data(), body.data());
  // With the check before it, this places the view's start inside the body's own memory; a copy
  // would lie elsewhere.
  EXPECT_LT(p.runs[1].image().data(), body.data() + body.size());
  const auto& t = doc.blocks[1];
  EXPECT_EQ(t.widths, (std::vector<std::int64_t>{50, 30}));
  ASSERT_EQ(t.rows.size(), 2u);
  ASSERT_EQ(t.rows[0].size(), 1u);
  EXPECT_EQ(t.rows[0][0].paras.size(), 2u);
  EXPECT_EQ(t.rows[0][0].shade, "EEEEEE");
  // An empty row is kept when read; it is table() that decides what becomes of it.
  EXPECT_TRUE(t.rows[1].empty());
  // The slash is escaped in this address, so the text in the body is not the address itself.
  // image() must return the decoded form, which cannot be a view of the body.
  EXPECT_EQ(doc.blocks[2].runs[0].image(), "data:image/png;base64,AAAA");

  // A member of the wrong kind anywhere fails the whole description.
  const char* bad[] = {
      R"({"blocks":{}})",
      R"({"blocks":[{"t":"p","space":1.5}]})",
      R"({"blocks":[{"t":"p","runs":[{"size":"5"}]}]})",
      R"({"blocks":[{"t":"p","runs":[{"img":5}]}]})",
      R"({"blocks":[{"t":"table","widths":[50,1e1]}]})",
      R"({"blocks":[{"t":"table","rows":[[{"paras":[[{"b":1}]]}]]}]})",
      R"({"blocks":[{"t":"table","rows":[{}]}]})",
      R"({"title":null})",
      R"([])",
  };
  // Integers must be written as integers: 1e1 is refused although it equals 10. null is refused
  // for a title, and a wrong kind is caught however deep it lies, even in a run inside a table
  // cell.
  for (const char* b : bad) {
    outputs::Doc d;
    EXPECT_FALSE(outputs::readDoc(b, d)) << b;
  }
}

// ---- whole documents ----

class Docx : public ::testing::Test {
 protected:
  // The title is state shared by the whole program and shows up in the creator element of
  // docProps/core.xml, so it is set before each test.
  void SetUp() override { shell::app().appTitle = "Melvora"; }

  // For looking up a part by its name. The map sorts its keys, so a test of the parts' order has
  // to use the list from readZip instead.
  static std::map<std::string, std::string> parts(const std::string& bytes) {
    std::map<std::string, std::string> out;
    for (auto& e : test::readZip(bytes)) out[e.name] = e.content;
    return out;
  }
};

constexpr std::string_view kDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

TEST_F(Docx, EmptyDocumentHasEveryPartInOrder) {
  // The time is passed in, so the dates in the core properties are fixed. The 700 milliseconds
  // must be dropped, not rounded up: the text ends in 09Z.
  auto when = std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + std::chrono::hours(8) +
              std::chrono::minutes(5) + std::chrono::seconds(9) + std::chrono::milliseconds(700);
  auto bytes = outputs::makeDocx("T & <x>", "קרדיט", {}, when);
  ASSERT_TRUE(bytes) << bytes.error();
  auto entries = test::readZip(*bytes);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // Compared as a list, so a part that moves fails as surely as one that is missing.
  EXPECT_EQ(names,
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                      "word/_rels/document.xml.rels", "word/document.xml",
                                      "word/styles.xml", "word/footer1.xml", "docProps/core.xml"}));
  // Not const, because looking up with [] adds a missing name. An absent part then reads as an
  // empty string and fails its comparison.
  auto p = parts(*bytes);
  for (const auto& [name, xml] : p) EXPECT_TRUE(xml.starts_with(kDecl)) << name;
  // With no blocks, the body holds only the section settings. The page is A4 in twentieths of a
  // point, and its margins leave 11906 - 2 x 850 = 10206, just enough for a table of 10200.
  EXPECT_EQ(
      p["word/document.xml"],
      std::string(kDecl) +
          R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><w:body><w:sectPr><w:footerReference w:type="default" r:id="rFoot"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="850" w:right="850" w:bottom="850" w:left="850" w:header="400" w:footer="400" w:gutter="0"/><w:bidi/></w:sectPr></w:body></w:document>)");
  // The credit is an ordinary centred run, at 9 points and with no space around its paragraph.
  EXPECT_EQ(
      p["word/footer1.xml"],
      std::string(kDecl) +
          R"(<w:ftr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p><w:pPr><w:bidi/><w:spacing w:before="0" w:after="0"/><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:color w:val="7A7A86"/><w:sz w:val="18"/><w:szCs w:val="18"/><w:rtl/></w:rPr><w:t xml:space="preserve">קרדיט</w:t></w:r></w:p></w:ftr>)");
  EXPECT_EQ(
      p["docProps/core.xml"],
      std::string(kDecl) +
          "<cp:coreProperties "
          "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
          "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
          "<dc:title>T &amp; &lt;x&gt;</dc:title><dc:creator>Melvora \u00B7 Zevrani</dc:creator>\n"
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2025-03-01T08:05:09Z</dcterms:created>"
          "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2025-03-01T08:05:09Z</dcterms:modified>\n"
          "</cp:coreProperties>");
  EXPECT_EQ(p["_rels/.rels"],
            std::string(kDecl) +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "officeDocument\" Target=\"word/document.xml\"/>\n"
                "<Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                "core-properties\" Target=\"docProps/core.xml\"/>\n"
                "</Relationships>");
  // The png and jpg types are declared even though this document has no pictures, so this part
  // need not change when there are some.
  EXPECT_EQ(p["[Content_Types].xml"],
            std::string(kDecl) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
                "<Default Extension=\"png\" ContentType=\"image/png\"/>\n"
                "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>\n"
                "<Override PartName=\"/word/document.xml\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
                "<Override PartName=\"/word/styles.xml\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
                "<Override PartName=\"/word/footer1.xml\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>\n"
                "<Override PartName=\"/docProps/core.xml\" "
                "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n"
                "</Types>");
  // Each child of the styles' root on a line of its own: the defaults and
  // three styles.
  const std::string& styles = p["word/styles.xml"];
  std::vector<std::string> lines;
  // Starts just after the declaration and collects only text that ends in a newline. The closing
  // tag has none after it, so five lines remain: the root's opening tag, the defaults and the
  // three styles. The closing tag is checked on its own at the end.
  for (size_t b = kDecl.size(), e; (e = styles.find('\n', b)) != std::string::npos; b = e + 1)
    lines.push_back(styles.substr(b, e - b));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[1].starts_with("<w:docDefaults>"));
  EXPECT_NE(lines[1].find(R"(<w:lang w:val="he-IL" w:bidi="he-IL"/>)"), std::string::npos);
  EXPECT_NE(lines[1].find(R"(<w:spacing w:after="120" w:line="276" w:lineRule="auto"/>)"),
            std::string::npos);
  // The 44 half points here are the same 22 points that body() passes as the default size for an
  // h1 block.
  EXPECT_EQ(
      lines[3],
      R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:bidi/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val="44"/><w:szCs w:val="44"/></w:rPr></w:style>)");
  EXPECT_NE(lines[4].find(R"(<w:bidi/><w:spacing w:before="200"/><w:outlineLvl w:val="1"/>)"),
            std::string::npos);
  EXPECT_TRUE(styles.ends_with("\n</w:styles>"));
}

// Pictures are numbered through the whole document whatever their type, so the jpeg is 1 and the
// png 2, and the text run between them takes no number.
TEST_F(Docx, PicturesGoToMediaInOrder) {
  DocBlock p;
  p.t = "p";
  p.runs = {picture("data:image/jpeg;base64,/9j/"), text("x"), picture(pngAddress())};
  auto bytes = outputs::makeDocx("", "", std::span(&p, 1));
  ASSERT_TRUE(bytes);
  auto entries = test::readZip(*bytes);
  // The seven fixed parts come first and the two pictures follow, at 7 and 8.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[7].name, "word/media/pic1.jpg");
  EXPECT_EQ(entries[7].content, *common::base64Decode("/9j/"));
  EXPECT_EQ(entries[8].name, "word/media/pic2.png");
  // Entry 2 is the document's relationships part; the pictures' lines must be the last ones in it.
  EXPECT_NE(entries[2].content.find("Target=\"media/pic2.png\"/>\n</Relationships>"),
            std::string::npos);
}

// Catches picture state shared between writers: if two documents built at once used the same list,
// bytes or counts would mix.
TEST_F(Docx, TwoDocumentsAtOnceKeepTheirOwnPictures) {
  // Each thread writes documents whose pictures all carry its own bytes.
  auto make = [](char mark, int pictures) {
    DocBlock p;
    p.t = "p";
    for (int i = 0; i < pictures; ++i)
      p.runs.push_back(
          picture("data:image/png;base64," + common::base64Encode(std::string(1000 + i, mark))));
    return p;
  };
  // Each thread writes only its own slot, and the slots are read after both joins, so no lock is
  // needed.
  std::string failures[2];
  auto writer = [&](int k, char mark, int pictures) {
    DocBlock p = make(mark, pictures);
    for (int round = 0; round < 30; ++round) {
      auto bytes = outputs::makeDocx("", "", std::span(&p, 1));
      auto entries = test::readZip(bytes.value_or(""));
      size_t media = 0;
      for (const auto& e : entries) {
        if (!e.name.starts_with("word/media/")) continue;
        ++media;
        // A single byte other than this thread's mark means that the picture came from the other
        // document.
        if (e.content.find_first_not_of(mark) != std::string::npos) failures[k] = "foreign bytes";
      }
      // The counts differ, 3 and 5, so pictures lost or added show up even when the bytes are
      // right.
      if (media != static_cast<size_t>(pictures)) failures[k] = std::to_string(media) + " pictures";
    }
  };
  std::thread a(writer, 0, 'a', 3), b(writer, 1, 'b', 5);
  a.join();
  b.join();
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1], "");
}

}  // namespace
