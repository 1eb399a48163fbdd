// The phone editor's files, compiled into the site by the build from
// makersite/web/ and, for the core script, from the program's own
// web/engine/cal.js and web/board/core.js, so that the phone page cleans a
// board by the very rules the program uses.
#pragma once

#include <string_view>

namespace site::phonefiles {

extern const std::string_view page;        // board.html
extern const std::string_view coreScript;  // cal.js and core.js, joined
extern const std::string_view script;      // the page's own scripts, joined
extern const std::string_view style;       // its stylesheets, joined

}  // namespace site::phonefiles
