// What the program knows of the maker's site; fixed when it is built.
#pragma once

#include <string>

namespace site {

// The site's address: "https://", the host and a closing "/".
const std::string& siteBase();
// The folder of the maker's programs on the site, without a closing "/".
const std::string& appsBase();

}  // namespace site
