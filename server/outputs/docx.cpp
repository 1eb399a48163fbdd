/*
 * Turns a JSON description of a document into a .docx, a zip of XML parts, and saves it in the
 * output folder. docxRoute takes the request, readDoc fills a Doc through nested list readers, and
 * makeDocx writes the parts and zips them. DocWriter collects pictures while it writes the body,
 * so the body has to come before the relationships and media entries, which number the pictures by
 * their place in that collection. Strings from the description are escaped by xmlText or checked
 * for an exact form before they enter the XML.
 */
#include "outputs/docx.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

#include "common/base64.h"
#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "outputs/messages.h"
#include "outputs/zip.h"
#include "platform/platform.h"
#include "shell/folders.h"
#include "shell/identity.h"
#include "shell/windows.h"

namespace outputs {
namespace {

using common::Member;

// Word refuses spacing and row heights beyond 1584 points, and a column wider
// than the page makes no sense: larger values are cut to these.
constexpr std::int64_t kMaxPoints = 1584;
constexpr std::int64_t kMaxPercent = 100;
// 11906 twips of page less 850 on either side leaves 10206; 10200 makes one percent a whole 102
// twips, the factor table() uses.
constexpr std::int64_t kTableWidth = 10200;  // twips: the page less its margins
// Drawings are measured in EMU, 914400 to the inch, and a point is 1/72 of an inch.
constexpr std::int64_t kEMUPerPoint = 12700;

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kPageBreak =
    "<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>";

// ---- filling patterns ----

// The pattern with each "{}" replaced by the next value and each "{n}" by
// value n; GCC 12 has no std::format yet. The patterns hold no other braces.
std::string fillIn(std::string_view pattern, std::span<const std::string> values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '{') {
      out += pattern[i];
      continue;
    }
    size_t close = pattern.find('}', i);
    std::string_view index = pattern.substr(i + 1, close - i - 1);
    // A numbered placeholder moves next on as well, so the two forms do not mix: in "{1}{}" the
    // second one takes value 1, not 0.
    size_t n = next++;
    if (!index.empty()) std::from_chars(index.data(), index.data() + index.size(), n);
    // The index is not checked, so a pattern needs a value for each placeholder. Values go in as
    // they are, without XML escaping; callers pass numbers, constants or text already fit for XML.
    out += values[n];
    i = close;
  }
  return out;
}

template <class T>
std::string asText(const T& v) {
  // The explicit std::string is needed for a string_view, which does not convert to a string by
  // itself.
  if constexpr (std::is_arithmetic_v<T>)
    return std::to_string(v);
  else
    return std::string(v);
}

template <class... Values>
std::string fmt(std::string_view pattern, const Values&... values) {
  const std::string texts[] = {asText(values)...};
  return fillIn(pattern, texts);
}

// ---- reading the description ----

bool readInteger(std::string_view raw, std::int64_t& out) {
  // Only a plain whole number passes: 5.0 and 1e2 are refused here, and below a number beyond 64
  // bits or one with other text after it.
  if (raw.find_first_of(".eE") != std::string_view::npos) return false;
  auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), out);
  return ec == std::errc() && end == raw.data() + raw.size();
}

// Reads a JSON list (its exact text, empty when absent) element by element.
template <class T, class ReadOne>
bool readList(std::string_view raw, std::vector<T>& out, ReadOne readOne) {
  if (raw.empty()) return true;
  // Each element starts from a fresh item, so members absent from one do not inherit values from
  // the one before. Elements read before a failure stay in out, which is therefore of use only
  // when the result is true.
  return common::parseArray(raw, [&](std::string_view element) {
    T item;
    if (!readOne(element, item)) return false;
    out.push_back(std::move(item));
    return true;
  });
}

// Reads one run, a stretch of text in one format or a picture. The img member is first taken as
// raw JSON, quotes included, so that a long data address is not copied just to look at it.
bool readRun(std::string_view text, DocRun& run) {
  common::RawView img;
  const Member members[] = {{"text", &run.text}, {"img", &img}, {"w", &run.w},
                            {"h", &run.h},       {"b", &run.b}, {"color", &run.color},
                            {"size", &run.size}};
  if (!common::parseRecord(text, members)) return false;
  if (img.text.empty()) return true;
  if (!img.text.starts_with('"')) return false;
  // A picture is long: it stays a view into the request unless it has escapes.
  std::string_view inside = img.text.substr(1, img.text.size() - 2);
  // Without a backslash the text between the quotes is already the value. With one, as in
  // "data:image\/png", it has to be decoded into a string the run owns.
  if (inside.find('\\') == std::string_view::npos)
    run.img = inside;
  else
    run.imgOwned = common::unescape(img.text);
  return true;
}

// Also serves as the element reader for a cell's paras: a paragraph there is itself a list of
// runs, so paras is a list of lists.
bool readRuns(std::string_view raw, std::vector<DocRun>& runs) {
  return readList(raw, runs, readRun);
}

bool readCell(std::string_view text, DocCell& cell) {
  common::RawView paras;
  const Member members[] = {{"paras", &paras}, {"shade", &cell.shade}};
  return common::parseRecord(text, members) && readList(paras.text, cell.paras, readRuns);
}

// A row has no record around it: rows is a list of bare lists of cells, and the rows may differ in
// length.
bool readRow(std::string_view raw, std::vector<DocCell>& row) {
  return readList(raw, row, readCell);
}

// One struct takes the members of all block kinds, and body() later picks those that the kind in t
// uses. The nested lists are captured as raw text first and read once the record itself has
// parsed; the first failure stops the rest.
bool readBlock(std::string_view text, DocBlock& block) {
  common::RawView runs, rows, widths;
  const Member members[] = {
      {"t", &block.t},           {"runs", &runs},           {"align", &block.align},
      {"rows", &rows},           {"head", &block.head},     {"widths", &widths},
      {"height", &block.height}, {"border", &block.border}, {"space", &block.space},
      {"keep", &block.keep},     {"center", &block.center},
  };
  return common::parseRecord(text, members) && readRuns(runs.text, block.runs) &&
         readList(rows.text, block.rows, readRow) &&
         readList(widths.text, block.widths, readInteger);
}

// ---- writing ----

bool isHex6(std::string_view s) {
  // There is no leading "#": "7A7A86" passes and "#7A7A86" does not. What passes can go into an
  // attribute without escaping, which runText and table() rely on.
  return s.size() == 6 && std::ranges::all_of(s, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Whether n bytes that decode to cp are valid UTF-8: no stray byte, no
// overlong form, no surrogate half, nothing past U+10FFFF.
bool validUTF8(char32_t cp, std::size_t n, unsigned char first) {
  // The least code point that needs n bytes, indexed by n, which must not exceed 4. Two bytes that
  // decode to 0x2F fall below 0x80 and are overlong.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // A single byte is judged by the byte itself, not by cp: only ASCII stands alone.
  if (n == 1) return first < 0x80;
  return cp >= kLeast[n] && (cp < 0xD800 || cp > 0xDFFF) && cp <= 0x10FFFF;
}

// Whether XML 1.0 allows the character.
bool xmlAllows(char32_t cp) {
  // No upper limit is tested, because xmlText asks validUTF8 first and that stops at U+10FFFF.
  // U+FFFE and U+FFFF fall between the ranges below and are refused.
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  return cp <= 0xD7FF || (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
}

// Writes one text run. A size outside 1 to 96 points gives way to the paragraph's default, and a
// color that is not six hex digits is left out, so a bad format value never costs the text.
std::string runText(std::int64_t defaultSize, const DocRun& r) {
  std::int64_t size = r.size >= 1 && r.size <= 96 ? r.size : defaultSize;
  std::string out = "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>";
  if (r.b) out += "<w:b/><w:bCs/>";
  if (isHex6(r.color)) out += "<w:color w:val=\"" + r.color + "\"/>";
  // Word counts text size in half points, so 12 becomes 24. szCs, like bCs above, is the setting
  // for complex scripts such as Hebrew, so both forms are written.
  std::string half = std::to_string(2 * size);
  out += "<w:sz w:val=\"" + half + "\"/><w:szCs w:val=\"" + half + "\"/><w:rtl/></w:rPr>";
  std::string_view text = r.text;
  // Line breaks become w:br elements between separate w:t elements: "a\nb" gives two texts with
  // one break, and empty text gives one empty w:t. xmlText therefore never sees a newline from a
  // run.
  for (bool first = true;; first = false) {
    size_t end = text.find('\n');
    if (!first) out += "<w:br/>";
    out += "<w:t xml:space=\"preserve\">";
    out += xmlText(text.substr(0, end));
    out += "</w:t>";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  out += "</w:r>";
  return out;
}

// The part of the description after "data:image/png;base64," or
// "data:image/jpeg;base64,", with the kind of file it makes; empty when the
// address is neither or has nothing after the prefix, or more than one line.
// Plain comparison: the data is long, and a pattern would run over all of it.
std::pair<std::string_view, std::string_view> pictureData(std::string_view img) {
  // The kind becomes the file's extension and must be one that contentTypes() declares. The data
  // returned is a view into img and lives no longer than it.
  for (auto [prefix, kind] : {std::pair{std::string_view("data:image/png;base64,"), "png"},
                              std::pair{std::string_view("data:image/jpeg;base64,"), "jpg"}}) {
    if (!img.starts_with(prefix)) continue;
    std::string_view data = img.substr(prefix.size());
    if (data.empty() || data.find('\n') != std::string_view::npos) return {};
    return {data, kind};
  }
  return {};
}

// Two digits at least, with a leading zero.
std::string two(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string docxTime(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // Splits the time at midnight UTC and drops fractions of a second: one day and 3661.5 seconds
  // after the epoch gives 1970-01-02T01:01:01Z.
  auto day = floor<days>(now);
  year_month_day date(day);
  hh_mm_ss time(floor<seconds>(now - day));
  return std::to_string(static_cast<int>(date.year())) + "-" +
         two(static_cast<unsigned>(date.month())) + "-" + two(static_cast<unsigned>(date.day())) +
         "T" + two(time.hours().count()) + ":" + two(time.minutes().count()) + ":" +
         two(static_cast<unsigned>(time.seconds().count())) + "Z";
}

// Gives each part its type, by extension or, for the four named parts, by an override of the plain
// xml default. A new kind of part or picture in makeDocx needs its line here.
std::string contentTypes() {
  std::string out(kDeclaration);
  out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n";
  out +=
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>\n"
      "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>\n"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
      "<Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/"
      ">\n"
      "<Override PartName=\"/word/footer1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/"
      ">\n"
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n";
  out += "</Types>";
  return out;
}

constexpr std::string_view kRelsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n";

// Where a reader of the package starts: it finds the main document and the properties through
// these targets, which must match the entry names in makeDocx.
std::string packageRels() {
  std::string out(kDeclaration);
  out += kRelsOpen;
  out +=
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>\n"
      "<Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
      "core-properties\" Target=\"docProps/core.xml\"/>\n";
  out += "</Relationships>";
  return out;
}

// Call only after the body is written, since picRels() lists the pictures collected so far.
// Targets are relative to word/, and rFoot is the id that documentXML's footer reference names.
std::string documentRels(const DocWriter& w) {
  std::string out(kDeclaration);
  out += kRelsOpen;
  out +=
      "<Relationship Id=\"rStyles\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/>\n"
      "<Relationship Id=\"rFoot\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
      "Target=\"footer1.xml\"/>\n";
  out += w.picRels();
  out += "</Relationships>";
  return out;
}

std::string documentXML(const std::string& body) {
  std::string out(kDeclaration);
  // The r and wp prefixes declared here are used by the markup picture() makes; it declares its
  // other two itself.
  out +=
      fmt("<w:document xmlns:w=\"{}\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
          "<w:body>",
          kW);
  out += body;
  // The section properties must be the last child of the body. 11906 by 16838 twips is A4;
  // kTableWidth depends on this width and these margins.
  out +=
      "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rFoot\"/>"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"850\" w:right=\"850\" w:bottom=\"850\" w:left=\"850\" w:header=\"400\" "
      "w:footer=\"400\" w:gutter=\"0\"/><w:bidi/></w:sectPr></w:body></w:document>";
  return out;
}

// The ids Heading1 and Heading2 are the ones body() names. Sizes are in half points, so 44 and 30
// match the 22 and 15 points body() gives heading runs, and a change should be made in both
// places.
std::string stylesXML() {
  std::string out(kDeclaration);
  out += fmt("<w:styles xmlns:w=\"{}\">\n", kW);
  out +=
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" "
      "w:cs=\"Arial\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"he-IL\" "
      "w:bidi=\"he-IL\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:bidi/><w:spacing "
      "w:after=\"120\" w:line=\"276\" "
      "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>\n"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/><w:pPr><w:bidi/></w:pPr></w:style>\n"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
      "<w:bidi/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"44\"/>"
      "<w:szCs w:val=\"44\"/></w:rPr></w:style>\n"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
      "<w:bidi/><w:spacing w:before=\"200\"/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/>"
      "<w:bCs/><w:sz w:val=\"30\"/><w:szCs w:val=\"30\"/></w:rPr></w:style>\n";
  out += "</w:styles>";
  return out;
}

// Uses the same paragraph writer as the body. Its run must hold no picture: picture ids are
// resolved through the document's relationships, and the footer part has none of its own.
std::string footerXML(DocWriter& w, std::string_view credit) {
  DocRun line;
  line.text = std::string(credit);
  line.color = "7A7A86";
  line.size = 9;
  std::string out(kDeclaration);
  out += fmt("<w:ftr xmlns:w=\"{}\">", kW);
  out += w.para(std::span(&line, 1), "", "center", 9, 0, false);
  out += "</w:ftr>";
  return out;
}

std::string coreXML(std::string_view title, std::string_view time) {
  std::string out(kDeclaration);
  out +=
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  out += "<dc:title>" + xmlText(title) + "</dc:title><dc:creator>" +
         xmlText(shell::app().appTitle + " \u00B7 Zevrani") + "</dc:creator>\n";
  // The one time fills both fields through {0}: the document is created and last modified at the
  // same moment.
  out +=
      fmt("<dcterms:created xsi:type=\"dcterms:W3CDTF\">{0}</dcterms:created>"
          "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">{0}</dcterms:modified>\n",
          time);
  out += "</cp:coreProperties>";
  return out;
}

}  // namespace

// On false, doc may be partly filled. Pictures in doc can be views into text, so text must outlive
// it.
bool readDoc(std::string_view text, Doc& doc) {
  common::RawView blocks;
  const Member members[] = {{"title", &doc.title}, {"credit", &doc.credit}, {"blocks", &blocks}};
  return common::parseRecord(text, members) && readList(blocks.text, doc.blocks, readBlock);
}

// Makes text fit for both element content and attribute values. That is why quotes are escaped,
// and why tab, newline and carriage return become references: a parser would turn them into spaces
// in an attribute, and a bare carriage return into a newline elsewhere.
std::string xmlText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto [cp, n] = common::decodeUTF8(s, i);
    // A broken sequence stands for one replacement per byte.
    if (!validUTF8(cp, n, static_cast<unsigned char>(s[i]))) {
      out += "\uFFFD";
      // Moves on by one byte and not by n, so that decoding resumes right after the bad byte and a
      // good character there is not swallowed.
      ++i;
      continue;
    }
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
        out += "&#x9;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      case '\r':
        out += "&#xD;";
        break;
      default:
        // A control character such as U+0001 is valid UTF-8 but not allowed in XML 1.0, even as a
        // reference. Left in, it would make the whole part unreadable.
        if (xmlAllows(cp))
          out.append(s, i, n);
        else
          out += "\uFFFD";
    }
    i += n;
  }
  return out;
}

// The properties are written in the order the schema fixes: style, keepNext, bidi, spacing,
// alignment. With no runs the result is still a complete empty paragraph, which table() needs.
std::string DocWriter::para(std::span<const DocRun> runs, std::string_view style,
                            std::string_view align, std::int64_t defaultSize,
                            std::int64_t spaceAfter, bool keepNext) {
  std::string out = "<w:p><w:pPr>";
  if (!style.empty()) out += fmt("<w:pStyle w:val=\"{}\"/>", style);
  if (keepNext) out += "<w:keepNext/>";
  out += "<w:bidi/>";
  // spaceAfter is in points, 20 twips each: 6 gives 120. Limits are the caller's task; body() cuts
  // at 1584, which gives 31680.
  out += fmt("<w:spacing w:before=\"0\" w:after=\"{}\"/>", spaceAfter * 20);
  if (align == "center") out += "<w:jc w:val=\"center\"/>";
  out += "</w:pPr>";
  for (const auto& r : runs) out += run(defaultSize, r);
  out += "</w:p>";
  return out;
}

// A picture wins over text in the same run. If the picture cannot be read the run comes out empty,
// and its text is not used instead.
std::string DocWriter::run(std::int64_t defaultSize, const DocRun& r) {
  if (!r.image().empty()) return picture(r);
  return runText(defaultSize, r);
}

// Stores the decoded picture and returns the drawing that refers to it. The same picture used
// twice is stored twice, under two numbers.
std::string DocWriter::picture(const DocRun& r) {
  auto [data, kind] = pictureData(r.image());
  if (data.empty()) return {};
  auto bytes = common::base64Decode(data);
  // Undecodable or empty data leaves before anything is stored, so it uses up no number and the
  // numbering has no gaps.
  if (!bytes || bytes->empty()) return {};
  pics_.push_back({std::string(kind), std::move(*bytes)});
  // Numbers start at 1. The same n makes the id "img1" here and in picRels(), and the file name
  // "pic1.png" in makeDocx, so pics_ must keep its order.
  size_t n = pics_.size();
  // Points, with 80 for a width outside 1 to 500 and a square for a height outside 1 to 700. With
  // neither given the picture is 80 by 80, or 1016000 EMU each way.
  std::int64_t width = r.w >= 1 && r.w <= 500 ? r.w : 80;
  std::int64_t height = r.h >= 1 && r.h <= 700 ? r.h : width;
  std::int64_t cx = width * kEMUPerPoint, cy = height * kEMUPerPoint;
  return fmt(
      "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
      "<wp:extent cx=\"{0}\" cy=\"{1}\"/><wp:docPr id=\"{2}\" name=\"Picture {2}\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:nvPicPr><pic:cNvPr id=\"{2}\" name=\"pic{2}.{3}\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"img{2}\"/><a:stretch><a:fillRect/></a:stretch>"
      "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"{0}\" cy=\"{1}\"/>"
      "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
      "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>",
      cx, cy, n, kind);
}

std::string DocWriter::table(const DocBlock& block) {
  size_t columns = 0;
  // The longest row sets the number of columns; shorter rows are filled up with empty cells below.
  // A table without a single cell writes nothing.
  for (const auto& row : block.rows) columns = std::max(columns, row.size());
  if (columns == 0) return {};
  // Equal shares to begin with, rounded down: 3 columns get 3400 each, 7 get 1457.
  std::vector<std::int64_t> widths(columns, kTableWidth / static_cast<std::int64_t>(columns));
  // Given widths are percentages, and a missing, zero or negative one keeps the equal share: two
  // columns with widths [30] get 3060 and 5100. Entries beyond the last column are ignored.
  for (size_t i = 0; i < columns && i < block.widths.size(); ++i)
    if (block.widths[i] > 0) widths[i] = std::min(block.widths[i], kMaxPercent) * 102;
  std::string_view line = block.border == "dashed" ? "dashed" : "single";

  std::string out =
      fmt("<w:tbl><w:tblPr><w:bidiVisual/><w:tblW w:w=\"{}\" w:type=\"dxa\"/>"
          "<w:tblLayout w:type=\"fixed\"/><w:tblBorders>",
          kTableWidth);
  for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    out += fmt("<w:{} w:val=\"{}\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>", side, line);
  out +=
      "</w:tblBorders><w:tblCellMar><w:top w:w=\"60\" w:type=\"dxa\"/><w:left w:w=\"100\" "
      "w:type=\"dxa\"/><w:bottom w:w=\"60\" w:type=\"dxa\"/><w:right w:w=\"100\" "
      "w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
  for (auto width : widths) out += fmt("<w:gridCol w:w=\"{}\"/>", width);
  out += "</w:tblGrid>";

  const DocCell empty;
  const std::vector<DocRun> noRuns;
  std::string_view align = block.center ? "center" : "";
  for (size_t j = 0; j < block.rows.size(); ++j) {
    const auto& row = block.rows[j];
    out += "<w:tr><w:trPr><w:cantSplit/>";
    // Marks the first row as a heading that Word repeats on each page the table runs to.
    if (j == 0 && block.head) out += "<w:tblHeader/>";
    // Points to twips again: 40 gives 800. It is a least height, so longer content still makes the
    // row grow, and zero or less leaves the height to the content.
    if (block.height > 0)
      out += fmt("<w:trHeight w:val=\"{}\" w:hRule=\"atLeast\"/>",
                 std::min(block.height, kMaxPoints) * 20);
    out += "</w:trPr>";
    // Word keeps rows on one page through keepNext on their paragraphs. The last row goes without
    // it, or the table would be tied to whatever follows.
    bool keep = block.keep && j + 1 < block.rows.size();
    for (size_t k = 0; k < columns; ++k) {
      const DocCell& cell = k < row.size() ? row[k] : empty;
      out += fmt("<w:tc><w:tcPr><w:tcW w:w=\"{}\" w:type=\"dxa\"/>", widths[k]);
      if (block.center) out += "<w:vAlign w:val=\"center\"/>";
      if (isHex6(cell.shade))
        out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + cell.shade + "\"/>";
      out += "</w:tcPr>";
      // A table cell must contain a paragraph, so one without text gets an empty one.
      if (cell.paras.empty()) out += para(noRuns, "", align, 11, 2, keep);
      for (const auto& runs : cell.paras) out += para(runs, "", align, 11, 2, keep);
      out += "</w:tc>";
    }
    out += "</w:tr>";
  }
  out += "</w:tbl>";
  // Word joins two tables that directly follow each other; this small empty paragraph keeps them
  // apart.
  out += para(noRuns, "", "", 6, 4, false);
  return out;
}

// Targets are relative to word/: "media/pic1.png" here is the entry "word/media/pic1.png" in the
// zip.
std::string DocWriter::picRels() const {
  std::string out;
  for (size_t n = 1; n <= pics_.size(); ++n)
    out +=
        fmt("<Relationship Id=\"img{0}\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"media/pic{0}.{1}\"/>\n",
            n, pics_[n - 1].kind);
  return out;
}

std::string DocWriter::body(std::span<const DocBlock> blocks) {
  std::string out;
  // A block whose t is none of the kinds below writes nothing, and the rest of the document goes
  // on.
  for (const auto& b : blocks) {
    if (b.t == "p") {
      // No space given (or a negative one) takes the default; a huge one is cut.
      std::int64_t space = b.space > 0 ? std::min(b.space, kMaxPoints) : 6;
      out += para(b.runs, "", b.align, 12, space, b.keep);
    } else if (b.t == "h1") {
      // The size is passed although the style has one, because runText puts a size on each run and
      // that overrides the style. The heading's keepNext comes from the style, so the block's own
      // keep and space are not used.
      out += para(b.runs, "Heading1", b.align, 22, 8, false);
    } else if (b.t == "h2") {
      out += para(b.runs, "Heading2", b.align, 15, 6, false);
    } else if (b.t == "break") {
      out += kPageBreak;
    } else if (b.t == "table") {
      out += table(b);
    }
  }
  return out;
}

std::expected<std::string, std::string> makeDocx(std::string_view title, std::string_view credit,
                                                 std::span<const DocBlock> blocks,
                                                 std::chrono::system_clock::time_point now) {
  DocWriter w;
  // Must come before documentRels(w) and the media names: writing the body is what fills
  // w.pictures().
  std::string document = documentXML(w.body(blocks));
  std::string footer = footerXML(w, credit);
  std::string time = docxTime(now);
  std::string types = contentTypes(), rels = packageRels(), docRels = documentRels(w),
              styles = stylesXML(), core = coreXML(title, time);
  std::vector<std::string> names;
  for (size_t n = 1; n <= w.pictures().size(); ++n)
    names.push_back(fmt("word/media/pic{}.{}", n, w.pictures()[n - 1].kind));
  std::vector<ZipEntry> entries = {
      {"[Content_Types].xml", types},
      {"_rels/.rels", rels},
      {"word/_rels/document.xml.rels", docRels},
      {"word/document.xml", document},
      {"word/styles.xml", styles},
      {"word/footer1.xml", footer},
      {"docProps/core.xml", core},
  };
  // names[i] was built from picture i above, so each name stays with its own bytes.
  for (size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], w.pictures()[i].bytes});
  return zipArchive(entries);
}

Result docxRoute(http::Request& req, const ReadBody& read) {
  std::string name;
  common::RawView docText;
  Doc doc;
  // The description is parsed inside the check handed to read, so a malformed one is reported
  // through read's own error. An absent doc passes and makes a document without blocks.
  if (auto ok = read(req, {{"name", &name}, {"doc", &docText}},
                     [&] { return docText.text.empty() || readDoc(docText.text, doc); });
      !ok)
    return std::unexpected(ok.error());
  auto target =
      common::freePath(shell::outputDir(), common::safeName(name, shell::app().appTitle), ".docx");
  if (!target) return std::unexpected(std::string(messages::kDocxFailed));
  // keep() is reached only after the bytes are written. On the failure return in between, claimed
  // goes out of scope without it.
  common::ClaimedFile claimed(*target);
  auto bytes = makeDocx(doc.title, doc.credit, doc.blocks);
  // The zip's own error text is dropped: building and writing failures give the same message.
  if (!bytes || !common::writeFileNew(*target, *bytes, false))
    return std::unexpected(std::string(messages::kDocxFailed));
  claimed.keep();
  // Opened only now, when the file is complete under its final name.
  shell::openFile(*target);
  return common::dumpJSON({{"path", platform::utf8(*target)}});
}

}  // namespace outputs
