// Filling page templates with the program's pieces and values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct Replacement {
  std::string_view from;
  std::string_view to;
  bool json = false;  // `to` is JSON text, put in as scriptJSON writes it
};

// One scan of the text from left to right: at each position the placeholders
// are tried in the order given, a match is replaced and the scan goes on after
// it, so what was put in is never looked at again by this scan. The result is
// sized before it is written: one allocation, each value copied once.
std::string replacePass(std::string_view text, std::span<const Replacement> table);

// What a page template is filled with: the shared pieces of every page, and
// the program's values. The caller keeps the texts alive during fillPage.
struct PagePieces {
  std::string_view baseHTML;    // the shared markup block
  std::string_view baseCSS;     // the shared stylesheet
  std::string_view baseJS;      // the shared window script
  std::string_view coreScript;  // the calendar engine and the board model
  std::string_view sigHTML;     // the signature footer
  std::string_view emblem;      // PNG bytes
  std::string_view logo;        // PNG bytes
  std::string_view token;
  std::string_view title;
  std::string_view version;
  std::string_view appId;
  std::string_view site;  // the maker's site address
};

// The template with the shared markup, stylesheet and scripts put in, then the
// signature footer, then the token, pictures, title, version, identifier, site
// address, data and parts. data is raw JSON text; parts a list of texts.
// Placeholders the template does not hold are not used; other words between
// double underscores stay as they are.
std::string fillPage(std::string_view tmpl, const PagePieces& pieces,
                     const std::optional<std::string>& data,
                     const std::optional<std::vector<std::string>>& parts);

// JSON text made safe inside a script element: every "<", U+2028 and U+2029
// written as a \u escape; nothing else changes.
std::string scriptJSON(std::string_view json);

}  // namespace common
