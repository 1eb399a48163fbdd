// `makersite check DIR`: the content folder's version and announcement
// files checked against what the program reads, before the site serves
// them. The program reads each file into a typed record, so one member of a
// wrong type makes it drop the whole file: every announcement of every
// program would go silent. Each problem is one line for the operator.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// Where the program looks for its two files, under the content folder.
inline constexpr std::string_view kVersionFile = "apps/drovane/version.json";
inline constexpr std::string_view kAdsFile = "apps/drovane/ads.json";

// The problems of a version file's text: one JSON object and nothing after
// it, at most 64 KiB, with `version` dotted numbers ("1.2.1"), `url` an
// https address and `notes`, when present, a text of at most 500 characters.
std::vector<std::string> checkVersion(std::string_view text);

// The problems of an announcements file's text: one JSON object and nothing
// after it, at most 256 KiB, whose `ads` is a list of at most 50
// announcements. Each has an `id` (a text, or a number written as the
// program writes it) of 1 to 79 bytes that no other has, a `title` or a
// text (`body` or `text`), texts only in its other members (`link`,
// `linkText`, `label`, `until`), a `link` that is empty or an https
// address, an `until` that is empty or a date YYYY-MM-DD, and no member
// the program does not know (a misspelt name would be dropped unseen).
// Names are matched without regard to case, as the program does, so a name
// given twice in two spellings is a problem too.
std::vector<std::string> checkAds(std::string_view text);

// Both files of the folder, each problem prefixed with the file's name.
std::vector<std::string> checkContent(const std::filesystem::path& dir);

// How the program writes a numeric announcement id: the shortest text that
// reads back as the same number, in exponent form ("1e+06") when the
// decimal exponent is below -4 or 6 or more.
std::string numberId(double value);

}  // namespace site
