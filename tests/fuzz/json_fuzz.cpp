// The JSON body reader on arbitrary bytes: the whole-text check against
// nlohmann's parser, the first value, parseRecord with a member of every
// target kind, unescape, and a stored text read back with readJSONFile.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;
using nlohmann::json;

fs::path stored;  // the file a valid text is written to and read back from

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Index just past the string token that opens at text[i], in a valid text.
size_t stringEnd(std::string_view text, size_t i) {
  for (++i; text[i] != '"'; ++i)
    if (text[i] == '\\') ++i;
  return i + 1;
}

// The string tokens of a valid text, keys included.
std::vector<std::string_view> stringTokens(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    size_t end = stringEnd(text, i);
    out.push_back(text.substr(i, end - i));
    i = end - 1;
  }
  return out;
}

// A valid text with the white space between its tokens dropped.
std::string minified(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      size_t end = stringEnd(text, i);
      out += text.substr(i, end - i);
      i = end - 1;
    } else if (!isSpace(text[i])) {
      out += text[i];
    }
  }
  return out;
}

// The deepest nesting of a text that nlohmann accepted.
int depth(std::string_view text) {
  int now = 0, most = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      i = stringEnd(text, i) - 1;
    } else if (c == '{' || c == '[') {
      most = std::max(most, ++now);
    } else if (c == '}' || c == ']') {
      --now;
    }
  }
  return most;
}

// The members of a valid object text in order: the name's token and the
// value's exact text.
struct RawMember {
  std::string_view key;
  std::string_view value;
};
std::vector<RawMember> members(std::string_view object) {
  std::vector<RawMember> out;
  size_t i = 1;
  auto skip = [&] {
    while (isSpace(object[i])) ++i;
  };
  for (;;) {
    skip();
    if (object[i] == '}') return out;
    if (object[i] == ',') ++i, skip();
    size_t keyEnd = stringEnd(object, i);
    std::string_view key = object.substr(i, keyEnd - i);
    i = keyEnd;
    skip();
    ++i;  // the colon
    skip();
    size_t start = i;
    for (int nest = 0; nest > 0 || (object[i] != ',' && object[i] != '}'); ++i) {
      if (object[i] == '"') i = stringEnd(object, i) - 1;
      if (object[i] == '{' || object[i] == '[') ++nest;
      if (object[i] == '}' || object[i] == ']') --nest;
    }
    out.push_back({key, trimmed(object.substr(start, i - start))});
  }
}

// Whether nlohmann takes the text as JSON; it ends any text at a NUL byte.
bool accepted(std::string_view text) {
  return text.find('\0') == std::string_view::npos && json::accept(text.begin(), text.end());
}

json parsed(std::string_view text) { return json::parse(text.begin(), text.end()); }

// A valid text that nlohmann refuses may only hold what it cannot represent:
// a lone surrogate escape or a number beyond a double.
void checkRefusal(std::string_view text) {
  try {
    parsed(text);
  } catch (const json::out_of_range& e) {
    require(e.id == 406, "only a number overflow is out of nlohmann's range");
    return;
  } catch (const json::parse_error& e) {
    require(std::string_view(e.what()).find("surrogate") != std::string_view::npos,
            "a valid text refused by nlohmann holds a lone surrogate");
    return;
  }
  require(false, "nlohmann parses what it did not accept");
}

void checkWholeText(std::string_view text) {
  bool whole = common::isJSON(text);
  bool bom = text.starts_with("\xEF\xBB\xBF");  // nlohmann skips one
  if (accepted(text) && !bom)
    require(whole || depth(text) > common::kMaxDepth, "valid JSON passes");
  if (!whole) return;
  if (!accepted(text)) checkRefusal(text);
  auto first = common::firstValue(text);
  require(first && *first == trimmed(text), "a valid text is its own first value");
  std::ofstream(stored, std::ios::binary | std::ios::trunc) << text;
  auto back = common::readJSONFile(stored);
  require(back && *back == minified(text), "a stored text reads back minified and unchanged");
  require(common::isJSON(*back), "the minified text is valid");
}

void checkFirstValue(std::string_view text) {
  auto first = common::firstValue(text);
  auto value = common::parseValue(text);
  require(value.has_value() == (first && common::isJSON(*first)),
          "parseValue gives the first value exactly when it is valid");
  require(!value || (value->data() == first->data() && value->size() == first->size()),
          "parseValue's view is the first value");
  if (!value) return;
  for (std::string_view token : stringTokens(*value)) {
    std::string plain = common::unescape(token);
    require(fuzz::validUTF8(plain), "unescape gives valid UTF-8");
    if (accepted(token)) require(plain == parsed(token).get<std::string>(), "unescape decodes");
  }
}

// The fuzz text taken as the inside of one string token.
void checkStringToken(std::string_view text) {
  std::string token = "\"" + std::string(text) + "\"";
  if (!common::isJSON(token)) return;
  std::string plain = common::unescape(token);
  require(fuzz::validUTF8(plain), "unescape gives valid UTF-8");
  if (accepted(token)) require(plain == parsed(token).get<std::string>(), "unescape decodes");
}

struct Record {
  std::string s;
  common::TextView v;
  std::int64_t n = 0;
  bool b = false;
  common::RawJSON r;
};

// What parseRecord must have done with a valid object nlohmann accepts:
// every member whose name matches must be of the target's kind, and the last
// of each name is the one kept.
void checkRecordAgainstReference(std::string_view object, std::string_view text, bool ok,
                                 const Record& got) {
  bool expectOk = true;
  const RawMember* last[5] = {};
  constexpr std::string_view kNames[] = {"s", "v", "n", "b", "r"};
  std::vector<RawMember> all = members(object);
  for (const RawMember& m : all) {
    std::string name = parsed(m.key).get<std::string>();
    json value = parsed(m.value);
    for (int k = 0; k < 5; ++k) {
      if (!common::sameName(name, kNames[k])) continue;
      last[k] = &m;
      bool integer = value.is_number_integer() &&
                     (!value.is_number_unsigned() || value.get<std::uint64_t>() <= INT64_MAX);
      bool kind[] = {value.is_string(), value.is_string(), integer, value.is_boolean(), true};
      expectOk = expectOk && kind[k];
    }
  }
  require(ok == expectOk, "parseRecord fails exactly on a member of another kind");
  if (!ok) return;
  if (last[0]) require(got.s == parsed(last[0]->value).get<std::string>(), "string member");
  if (last[1]) {
    require(got.v.view == parsed(last[1]->value).get<std::string>(), "text view member");
    bool inside = got.v.view.data() >= text.data() &&
                  got.v.view.data() + got.v.view.size() <= text.data() + text.size();
    require(got.v.owned.empty() ? inside : got.v.view.data() == got.v.owned.data(),
            "a text view points into the body or into its own copy");
  }
  if (last[2]) require(got.n == parsed(last[2]->value).get<std::int64_t>(), "integer member");
  if (last[3]) require(got.b == parsed(last[3]->value).get<bool>(), "flag member");
  if (last[4]) require(got.r.text == last[4]->value, "a raw member is kept exactly as sent");
}

void checkRecord(std::string_view text) {
  Record got;
  const common::Member wanted[] = {
      {"s", &got.s}, {"v", &got.v}, {"n", &got.n}, {"b", &got.b}, {"r", &got.r}};
  bool ok = common::parseRecord(text, wanted);
  auto first = common::firstValue(text);
  bool validObject = first && common::isJSON(*first) && first->starts_with('{');
  require(!ok || validObject, "parseRecord succeeds only on a valid object");
  if (!validObject) return;
  if (ok) {
    require(fuzz::validUTF8(got.s) && fuzz::validUTF8(got.v.view), "members are valid UTF-8");
    require(got.r.text.empty() || common::isJSON(got.r.text), "a raw member is valid JSON");
  }
  if (accepted(*first)) checkRecordAgainstReference(*first, text, ok, got);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fs::path dir = fs::temp_directory_path() / ("melvora-fuzz-json-" + std::to_string(getpid()));
  fs::create_directories(dir);
  stored = dir / "stored.json";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  checkWholeText(text);
  checkFirstValue(text);
  checkStringToken(text);
  checkRecord(text);
  return 0;
}
