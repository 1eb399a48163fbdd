#include "common/page.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/json.h"

namespace common {
namespace {

constexpr auto npos = std::string_view::npos;

// Calls visit(at, length, escape) for every stretch of the JSON text that is
// written as a \u escape, left to right. Whole stretches between them are
// skipped with one fast search per byte looked for: print jobs carry
// megabytes.
template <class Visit>
void forEachEscape(std::string_view json, Visit visit) {
  size_t lt = json.find('<'), e2 = json.find('\xE2');
  while (lt != npos || e2 != npos) {
    size_t i = std::min(lt, e2);
    if (i == lt) {
      lt = json.find('<', i + 1);
      visit(i, 1, std::string_view("\\u003c"));
      continue;
    }
    e2 = json.find('\xE2', i + 1);
    if (i + 2 >= json.size() || json[i + 1] != '\x80' ||
        (json[i + 2] != '\xA8' && json[i + 2] != '\xA9'))
      continue;
    visit(i, 3, std::string_view(json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029"));
  }
}

size_t scriptJSONSize(std::string_view json) {
  size_t size = json.size();
  forEachEscape(json, [&](size_t, size_t length, std::string_view escape) {
    size += escape.size() - length;
  });
  return size;
}

void appendScriptJSON(std::string& out, std::string_view json) {
  size_t from = 0;
  forEachEscape(json, [&](size_t at, size_t length, std::string_view escape) {
    out.append(json, from, at - from);
    out += escape;
    from = at + length;
  });
  out.append(json, from);
}

struct Hit {
  size_t at;
  const Replacement* entry;
};

// Where the placeholders of the table stand in the text, in the order of
// the one left-to-right scan.
std::vector<Hit> findPlaceholders(std::string_view text, std::span<const Replacement> table) {
  std::vector<Hit> hits;
  size_t pos = 0;
  for (;;) {
    // Every placeholder begins with "__", so only those places are tried.
    size_t at = text.find("__", pos);
    if (at == npos) break;
    auto hit = std::find_if(table.begin(), table.end(), [&](const Replacement& r) {
      return text.compare(at, r.from.size(), r.from) == 0;
    });
    if (hit == table.end()) {
      pos = at + 1;
      continue;
    }
    hits.push_back({at, &*hit});
    pos = at + hit->from.size();
  }
  return hits;
}

}  // namespace

std::string replacePass(std::string_view text, std::span<const Replacement> table) {
  std::vector<Hit> hits = findPlaceholders(text, table);
  // The result is measured first and written once into a buffer of its
  // exact size: a page with a job's megabytes in it is never grown and
  // copied along the way.
  size_t size = text.size();
  for (const Hit& h : hits)
    size +=
        (h.entry->json ? scriptJSONSize(h.entry->to) : h.entry->to.size()) - h.entry->from.size();
  std::string out;
  out.reserve(size);
  size_t pos = 0;
  for (const Hit& h : hits) {
    out.append(text, pos, h.at - pos);
    if (h.entry->json)
      appendScriptJSON(out, h.entry->to);
    else
      out.append(h.entry->to);
    pos = h.at + h.entry->from.size();
  }
  out.append(text, pos);
  return out;
}

std::string scriptJSON(std::string_view json) {
  std::string out;
  out.reserve(scriptJSONSize(json));
  appendScriptJSON(out, json);
  return out;
}

std::string fillPage(std::string_view tmpl, const PagePieces& pieces,
                     const std::optional<std::string>& data,
                     const std::optional<std::vector<std::string>>& parts) {
  const Replacement shared[] = {
      {"__BASEHTML__", pieces.baseHTML},
      {"__BASECSS__", pieces.baseCSS},
      {"__BASEJS__", pieces.baseJS},
      {"__CORE__", pieces.coreScript},
  };
  std::string text = replacePass(tmpl, shared);

  const Replacement sig[] = {{"__SIG__", pieces.sigHTML}};
  text = replacePass(text, sig);

  std::string emblem = "data:image/png;base64," + base64Encode(pieces.emblem);
  std::string logo = "data:image/png;base64," + base64Encode(pieces.logo);
  std::string partsText = parts ? dumpJSON(nlohmann::ordered_json(*parts)) : "null";
  // The data and parts are escaped as they are written into the page, so
  // the job's data is copied once.
  const Replacement values[] = {
      {"__TOKEN__", pieces.token},
      {"__EMBLEM__", emblem},
      {"__LOGO__", logo},
      {"__TITLE__", pieces.title},
      {"__VERSION__", pieces.version},
      {"__APPID__", pieces.appId},
      {"__DATA__", data ? std::string_view(*data) : "null", true},
      {"__PARTS__", partsText, true},
      {"__SITE__", pieces.site},
  };
  return replacePass(text, values);
}

}  // namespace common
