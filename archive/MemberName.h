#pragma once
// The names that archives store, as UTF-8 text.
#include <string>
#include <string_view>

namespace Archive {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view bytes);

// The bytes read as code page 437, the IBM PC's, as UTF-8: what old zip tools store names in.
std::string Cp437ToUtf8(std::string_view bytes);

// A stored name as UTF-8: as it is when it is UTF-8 already, else read as CP437.
std::string MemberNameText(std::string_view stored);

} // namespace Archive
