// What a put carries, and the checks of the board record in it. The record
// is stored byte for byte as it came, so it is checked here once, against
// the board model's own limits: a record the program or the phone page can
// send always passes, and nothing larger or of another shape is kept.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace site {

struct PutAsk {
  std::string src;                   // "pc" (the program) or "web" (the phone page)
  std::string data;                  // the record, exactly as sent
  std::optional<std::int64_t> base;  // the revision the change was made on
};

// Reads a put body: one JSON object and nothing after it, with `src` "pc" or
// "web", `data` a board record (isRecord) and `base`, when present and not
// null, a whole number from 0. Member names match without regard to case.
// Fails with the sentence for the user (messages.h).
std::expected<PutAsk, std::string_view> readPut(std::string_view body);

// Whether the JSON text (valid JSON, checked before) is a board record within
// the model's limits: an object whose `rows` (absent, null or an object) holds
// lists `fri` and `shab` of at most 12 rows and `week` of at most 10, whose
// `slides` is a list of at most 60, whose `over` is an object of at most 500
// texts of at most 60, and whose `ticker` and `shul` are texts of at most 600
// and 80. Rows and announcements are flat objects whose texts keep the
// editor's limits (a name 60, a title 80, a text 400, a small line 80, an id
// 40, anything else 400). Members the model does not know are let through,
// so that a later program's records are kept. Lengths count UTF-16 code
// units, as the page does.
bool isRecord(std::string_view data);

// The length of a JSON string token's text in UTF-16 code units.
std::size_t utf16Length(std::string_view token);

}  // namespace site
