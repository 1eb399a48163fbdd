#include "common/page.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/json.h"

namespace common {

std::string replacePass(std::string_view text, std::span<const Replacement> table) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    // Every placeholder begins with "__", so only those places are tried.
    size_t at = text.find("__", pos);
    if (at == std::string_view::npos) break;
    const Replacement* hit = nullptr;
    for (const auto& r : table) {
      if (text.compare(at, r.from.size(), r.from) == 0) {
        hit = &r;
        break;
      }
    }
    if (!hit) {
      out.append(text, pos, at + 1 - pos);
      pos = at + 1;
      continue;
    }
    out.append(text, pos, at - pos);
    out.append(hit->to);
    pos = at + hit->from.size();
  }
  out.append(text, pos);
  return out;
}

std::string scriptJSON(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  // Whole stretches between the bytes that may need escaping are copied at
  // once, each byte found with its own fast search: print jobs carry
  // megabytes.
  constexpr auto npos = std::string_view::npos;
  size_t from = 0;
  size_t lt = json.find('<'), e2 = json.find('\xE2');
  while (lt != npos || e2 != npos) {
    size_t i = std::min(lt, e2);
    std::string_view escape;
    size_t length = 1;
    if (i == lt) {
      escape = "\\u003c";
      lt = json.find('<', i + 1);
    } else {
      e2 = json.find('\xE2', i + 1);
      if (i + 2 >= json.size() || json[i + 1] != '\x80' ||
          (json[i + 2] != '\xA8' && json[i + 2] != '\xA9'))
        continue;
      escape = json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      length = 3;
    }
    out.append(json, from, i - from);
    out += escape;
    from = i + length;
  }
  out.append(json, from);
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
  std::string dataText = data ? scriptJSON(*data) : "null";
  std::string partsText = "null";
  if (parts) partsText = scriptJSON(dumpJSON(nlohmann::ordered_json(*parts)));
  const Replacement values[] = {
      {"__TOKEN__", pieces.token}, {"__EMBLEM__", emblem},          {"__LOGO__", logo},
      {"__TITLE__", pieces.title}, {"__VERSION__", pieces.version}, {"__APPID__", pieces.appId},
      {"__DATA__", dataText},      {"__PARTS__", partsText},        {"__SITE__", pieces.site},
  };
  return replacePass(text, values);
}

}  // namespace common
