#pragma once

#include <string>
#include <string_view>

namespace KestrovaAPI {

// Base64 of RFC 4648: standard alphabet, "=" padding, no line breaks.
std::string base64Encoded(std::string_view bytes);

} // namespace KestrovaAPI
