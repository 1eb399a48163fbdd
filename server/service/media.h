// The media store: pictures and PDF pages kept as files of their own in the
// media folder, each under a fresh random name, served to the windows without
// the page token.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "service/api.h"

namespace service {

// The largest upload, in decoded bytes (25 MiB); exactly this much is taken.
inline constexpr std::uint64_t kMediaLimit = 26'214'400;

// Whether a name from outside may name a media file: 6 to 40 lowercase
// letters and digits, a dot and one of jpg, png, webp, gif, pdf; nothing else.
bool isMediaName(std::string_view name);

// The file extension for a data address's media type (".png" for
// "image/png"), or empty when the type is not one of the five taken; the
// match is exact, letter case included.
std::string_view mediaExtension(std::string_view type);

// The Content-Type for a media file name, by its extension.
std::string_view mediaContentType(std::string_view name);

// "/media/" + name: the file from folder, streamed, with ranges and
// conditional requests and Cache-Control "max-age=86400"; the not-found
// reply for a name outside the pattern or a file that is not there.
Route mediaFilesRoute(std::filesystem::path folder);

// /api/mediaput: stores {"data": data address} under a new name in folder and
// answers {"file": name}. Fails with kBadData, kBadFile, kMediaKinds,
// kMediaTooLarge or kSaveFailed, checked in that order; nothing is written on
// failure. The address is decoded from the request body itself: beside the
// body, only the decoded bytes are held in memory.
APIWork mediaPutRoute(std::filesystem::path folder);

// /api/mediadel: deletes {"file": name} from folder; a file that is not there
// is not an error. Fails with kNotFound for an unreadable body or a name
// outside the pattern.
APIWork mediaDelRoute(std::filesystem::path folder);

}  // namespace service
