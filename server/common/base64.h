// Standard base64 (RFC 4648 alphabet, padded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

std::string base64Encode(std::string_view bytes);

// The bytes, or nothing when the text is not padded standard base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace common
