// Every text the printed outputs send to the user. They stand here and not
// with the service's texts because this layer cannot reach the service; the
// sentence for an unreadable body is the service's, through its body reader.
#pragma once

#include <string_view>

namespace outputs::messages {

// A print window whose job was swept, or was made by an earlier run.
inline constexpr std::string_view kJobGone = "החלון הזה כבר לא פעיל. אפשר לפתוח אותו שוב מהתוכנה.";
// No browser to make a PDF with.
inline constexpr std::string_view kPDFNoBrowser =
    "לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש ב\"הדפסה\" ולבחור שם "
    "\"Microsoft Print to PDF\".";
// The browser made no whole PDF file (failed to start, crashed, ran out of
// time, printed nothing).
inline constexpr std::string_view kPDFFailed =
    "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\".";
// The Word file could not be built or written.
inline constexpr std::string_view kDocxFailed = "שמירת קובץ ה-Word לא הצליחה";

}  // namespace outputs::messages
