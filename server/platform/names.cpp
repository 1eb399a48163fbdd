// The file-name rules of the platform layer that are the same on every
// system.
#include <string>

#include "platform/platform.h"

namespace platform {

bool isDeviceName(std::string_view fileName) {
  std::string base(fileName.substr(0, fileName.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (base == name) return true;
  if (!(base.starts_with("COM") || base.starts_with("LPT"))) return false;
  std::string_view digit = std::string_view(base).substr(3);
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  // The superscripts one, two and three in UTF-8.
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace platform
