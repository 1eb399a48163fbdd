// Every text the service shows or sends, in one place. The Hebrew sentences
// reach the user as they stand; the English ones are answers to programs.
#pragma once

#include <string_view>

namespace service::messages {

// A request body that is not the JSON the route reads.
inline constexpr std::string_view kBadData = "המידע שנשלח לא תקין";
// A file of the program's that could not be written.
inline constexpr std::string_view kSaveFailed = "השמירה לא הצליחה";
// A daily copy or media file that is not there, or a name that cannot be one.
inline constexpr std::string_view kNotFound = "לא נמצא";
// A link handed to the browser that is not an https address.
inline constexpr std::string_view kBadLink = "קישור לא תקין";
// An upload that is not a data address, or is empty or broken base64.
inline constexpr std::string_view kBadFile = "הקובץ לא תקין";
// An upload of a type the media store does not take.
inline constexpr std::string_view kMediaKinds = "אפשר להוסיף תמונות (JPG, PNG) או קובץ PDF";
// An upload over the media limit.
inline constexpr std::string_view kMediaTooLarge = "הקובץ גדול מ-25MB";
// Shown when the program can neither serve nor hand over to a running copy.
inline constexpr std::string_view kCannotStart =
    "התוכנה לא הצליחה להיפתח. נסו להפעיל מחדש את המחשב.";
// Shown when no browser could be started for the first window; followed by
// the board's address.
inline constexpr std::string_view kNoBrowser =
    "לא נמצא דפדפן לפתיחת הלוח. התקינו Microsoft Edge או Chromium, או פתחו בדפדפן את הכתובת ";
// The line printed at start: followed by the address served, kServingFolder
// and the folder of the board's files.
inline constexpr std::string_view kServing = "הלוח בכתובת ";
inline constexpr std::string_view kServingFolder = ", קבצי הלוח בתיקייה ";

// Answers to requests that pass no guard, or use another method.
inline constexpr std::string_view kForbidden = "forbidden";
inline constexpr std::string_view kMethod = "method";

}  // namespace service::messages
