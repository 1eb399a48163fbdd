// The media store: pictures and PDF pages kept as files of their own in the
// media folder, each under a fresh random name, served to the windows without
// the page token.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "service/router.h"

namespace service {

// The largest upload, in decoded bytes (25 MiB); exactly this much is taken.
inline constexpr std::uint64_t kMediaLimit = 26'214'400;

// Whether a name from outside may name a media file: 6 to 40 lowercase
// letters and digits, a dot and one of jpg, png, webp, gif, pdf; nothing else.
bool mediaName(std::string_view name);

// The file extension for a data address's media type (".png" for
// "image/png"), or empty when the type is not one of the five taken; the
// match is exact, letter case included.
std::string_view mediaExtension(std::string_view type);

// The Content-Type for a media file name, by its extension.
std::string_view mediaContentType(std::string_view name);

// "/media/" + name: the file from folder, streamed, with ranges and
// conditional requests and Cache-Control "max-age=86400"; 404 "404 page not
// found" for a name outside the pattern or a file that is not there.
Route mediaFiles(std::filesystem::path folder);

// /api/mediaput: stores {"data": data address} under a new name in folder and
// answers {"file": name}. Fails with kBadData, "הקובץ לא תקין", "אפשר להוסיף
// תמונות (JPG, PNG) או קובץ PDF", "הקובץ גדול מ-25MB" or "השמירה לא הצליחה",
// checked in that order; nothing is written on failure.
APIWork mediaPut(std::filesystem::path folder);

// /api/mediadel: deletes {"file": name} from folder; a file that is not there
// is not an error. Fails with "לא נמצא" for an unreadable body or a name
// outside the pattern.
APIWork mediaDel(std::filesystem::path folder);

}  // namespace service
