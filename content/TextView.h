#pragma once
// A TR-DOS text file as UTF-8 text with one kind of line end, and a note of the kind it used.
#include <string>

#include "ContentBytes.h"

namespace content {

enum class LineEnds {
    None, // a single line
    Cr,
    Lf,
    CrLf,
    Mixed, // more than one of the three
};

struct TextContent {
    std::string text; // UTF-8; every line end of the file as "\n"
    LineEnds lineEnds = LineEnds::None;
};

// Bytes 32-126 and the tab stay as they are, but 96, which is the Spectrum's £ as in the BASIC
// listing. CR LF, a lone CR and a lone LF each end a line. Every other byte shows as in the ZX
// text rendering of names: 127 as ©, the rest as •(n) with n in decimal, so that every byte
// stays visible and none reaches the screen as a control.
TextContent DecodeText(ByteSpan bytes);

// "none", "CR", "LF", "CR LF" or "mixed".
const char* LineEndsName(LineEnds ends);

// Whether the bytes of a file that its kind calls a text are mostly text: at least 9 in 10 of its
// first kTextSampleLength bytes (all of them in a shorter file), left after the NUL bytes that pad
// its end, are bytes that the Spectrum prints (32 to 255: characters, graphics and keywords) or
// CR, LF or TAB. Texts in any language have hardly any other control bytes; machine code
// (plug-ins typed as texts) has them in every few bytes. A file of no bytes is text.
inline constexpr std::size_t kTextSampleLength = 1024;
bool IsMostlyText(ByteSpan bytes);

} // namespace content
