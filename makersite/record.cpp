/*
 * Checks the body of a put and takes from it the source, the record and the base revision. readPut
 * first makes sure that the whole body is JSON, which isRecord and its helpers rely on, then
 * passes the raw text of the record to isRecord. That goes through the members one level at a
 * time, handing each known one to a helper with its limit. The record is never rebuilt from parsed
 * values, so the text that was checked is the text handed on.
 */
#include "makersite/record.h"

#include <charconv>

#include "common/json.h"
#include "common/text.h"
#include "makersite/messages.h"
#include "makersite/walk.h"

namespace site {
namespace {

bool isString(std::string_view v) { return isJSONString(v); }
bool isObject(std::string_view v) { return isJSONObject(v); }
bool isList(std::string_view v) { return isJSONList(v); }
bool isNumber(std::string_view v) { return isJSONNumber(v); }

bool text(std::string_view v, std::size_t max) { return isString(v) && utf16Length(v) <= max; }

std::size_t itemCap(std::string_view name) {
  if (name == "n") return 60;
  if (name == "id") return 40;
  if (name == "title" || name == "sub") return 80;
  return 400;
}

// A row or an announcement: a flat object whose texts keep their limits.
bool flatItem(std::string_view item) {
  // Numbers, booleans and null pass without a cap; a nested object or list fails whatever its
  // name.
  return walk(item, '{', [](const std::string& name, std::string_view v) {
    if (isObject(v) || isList(v)) return false;
    return !isString(v) || utf16Length(v) <= itemCap(name);
  });
}

bool list(std::string_view v, std::size_t max) {
  std::size_t n = 0;
  return walk(v, '[', [&](const std::string&, std::string_view item) {
    // The item is counted before it is compared, so with a max of 12 the twelfth passes and the
    // thirteenth fails.
    return ++n <= max && flatItem(item);
  });
}

bool rows(std::string_view v) {
  if (v == "null") return true;
  return walk(v, '{', [](const std::string& name, std::string_view lines) {
    if (name == "fri" || name == "shab") return list(lines, 12);
    if (name == "week") return list(lines, 10);
    return true;
  });
}

bool overrides(std::string_view v) {
  std::size_t n = 0;
  return walk(v, '{', [&](const std::string&, std::string_view name) {
    return ++n <= 500 && text(name, 60);
  });
}

}  // namespace

std::size_t utf16Length(std::string_view token) {
  std::string s = common::unescape(token);
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto [cp, n] = common::decodeUTF8(s, i);
    units += cp >= 0x10000 ? 2 : 1;
    i += n;
  }
  return units;
}

bool isRecord(std::string_view data) {
  return walk(data, '{', [](const std::string& name, std::string_view v) {
    if (name == "v") return isNumber(v);
    if (name == "rows") return rows(v);
    if (name == "slides") return list(v, 60);
    if (name == "over") return overrides(v);
    if (name == "ticker") return text(v, 600);
    if (name == "shul") return text(v, 80);
    return true;
  });
}

std::expected<PutAsk, std::string_view> readPut(std::string_view body) {
  // Text after the value is refused: the body is JSON as a whole or nothing.
  if (!common::isJSON(body)) return std::unexpected(messages::kBadData);
  PutAsk ask;
  common::RawJSON data, base;
  common::Member members[] = {{"src", &ask.src}, {"data", &data}, {"base", &base}};
  if (!common::parseRecord(body, members)) return std::unexpected(messages::kBadData);
  if (ask.src != "pc" && ask.src != "web") return std::unexpected(messages::kBadSource);
  // An empty text means that the body had no data member.
  if (data.text.empty() || !isRecord(data.text)) return std::unexpected(messages::kBadRecord);
  ask.data = std::move(data.text);
  // An absent or null base leaves ask.base empty, which is distinct from revision 0.
  if (!base.text.empty() && base.text != "null") {
    std::int64_t n = -1;
    auto [end, ec] = std::from_chars(base.text.data(), base.text.data() + base.text.size(), n);
    // The number must use up the whole token: "12" passes, while "1.5" and "1e3" stop early and
    // are refused, as are negative and overflowing values.
    if (ec != std::errc() || end != base.text.data() + base.text.size() || n < 0)
      return std::unexpected(messages::kBadData);
    ask.base = n;
  }
  return ask;
}

}  // namespace site
