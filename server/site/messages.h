// Every text the site channel sends to the user. They stand here and not
// with the service's texts because this layer cannot reach the service; the
// sentence for an unreadable body is the service's, through its body reader.
#pragma once

#include <string_view>

namespace site::messages {

// A board operation whose identifier or key does not have its form.
inline constexpr std::string_view kBadBoard = "פרטי הלוח לא תקינים";
// A board operation the relay does not know.
inline constexpr std::string_view kUnknownOp = "פעולה לא מוכרת";
// The maker's site could not be reached, or did not answer in time.
inline constexpr std::string_view kNoConnection = "אין חיבור לאתר. אולי אין אינטרנט במחשב הזה.";
// The site's answer was not JSON.
inline constexpr std::string_view kBadAnswer = "האתר לא ענה כמו שצריך. נסו שוב מאוחר יותר.";
// The site refused without a sentence of its own.
inline constexpr std::string_view kRefused = "הפעולה לא הצליחה";

}  // namespace site::messages
