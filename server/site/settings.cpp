/*
 * Turns two build-time macros into strings, each made on first call and kept.
 */
#include "site/settings.h"

namespace site {

const std::string& siteBase() {
  static const std::string value = MELVORA_SITE_BASE;
  return value;
}

const std::string& appsBase() {
  static const std::string value = MELVORA_APPS_BASE;
  return value;
}

}  // namespace site
