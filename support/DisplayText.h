#pragma once
// Display texts are Windows-1252 bytes; screens and JSON want UTF-8.
#include <string>
#include <string_view>

namespace veltrane {

std::string cp1252ToUtf8(std::string_view text);

} // namespace veltrane
