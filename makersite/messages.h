// Every text the site sends to people, in one place. The Hebrew sentences
// reach the user as they stand: the program shows a refusal's `error` word
// for word, and so does the phone page.
#pragma once

#include <string_view>

namespace site::messages {

// A board address whose identifier cannot be one.
inline constexpr std::string_view kBadId = "כתובת הלוח לא תקינה";
// An unknown board, a missing key and a wrong key alike: nothing tells which.
inline constexpr std::string_view kNoBoard = "הלוח לא נמצא, או שהקישור לא נכון";
// A body that is not the JSON the route reads, or has text after it.
inline constexpr std::string_view kBadData = "המידע שנשלח לא תקין";
// A put whose `src` is neither "pc" nor "web".
inline constexpr std::string_view kBadSource = "מקור השינוי לא מוכר";
// A put whose `data` is not a board record, or is beyond the board's limits.
inline constexpr std::string_view kBadRecord = "תוכן הלוח לא תקין או גדול מדי";
// A put whose base is not the stored revision.
inline constexpr std::string_view kStale =
    "הלוח השתנה בינתיים ממקום אחר. טוענים אותו מחדש ומנסים שוב.";
// A revision that is no longer kept.
inline constexpr std::string_view kNoRevision = "הגרסה הזאת כבר לא שמורה";
// A body over its limit.
inline constexpr std::string_view kTooLarge = "המידע שנשלח גדול מדי";
// A request header that did not arrive in time, or a body that stalled.
inline constexpr std::string_view kTooSlow = "הבקשה הגיעה לאט מדי";
// A request header that is too large or cannot be read.
inline constexpr std::string_view kBadRequest = "הבקשה לא תקינה";
// A rate limit reached; the reply carries Retry-After.
inline constexpr std::string_view kTooMany = "יותר מדי בקשות. נסו שוב בעוד כמה דקות.";
// Too many open connections, from one address or in all.
inline constexpr std::string_view kBusy = "האתר עמוס כרגע. נסו שוב בעוד רגע.";
// A method the address does not take.
inline constexpr std::string_view kMethod = "הפעולה לא מתאימה לכתובת הזאת";
// An address the site does not have.
inline constexpr std::string_view kNotFound = "הדף לא נמצא";
// The database failed; the details go to the log, not to the user.
inline constexpr std::string_view kStoreFailed = "תקלה זמנית באתר. נסו שוב בעוד כמה דקות.";

}  // namespace site::messages
