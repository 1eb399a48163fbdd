// The page texts and pictures compiled into the program from web/.
#pragma once

#include <string_view>

namespace assets {

extern const std::string_view mainPage;    // the main page template
extern const std::string_view kitPage;     // the print page template
extern const std::string_view coreScript;  // the calendar engine and the board model
extern const std::string_view baseHTML;    // the shared markup block
extern const std::string_view baseCSS;     // the shared stylesheet
extern const std::string_view baseJS;      // the shared window script
extern const std::string_view sigHTML;     // the signature footer
extern const std::string_view logo;        // PNG, 192 x 192
extern const std::string_view emblem;      // PNG, 192 x 192

}  // namespace assets
