#pragma once
// This project's BASIC listing in the notation of Debian's listbasic, which writes block graphics,
// UDGs, the pound, the copyright sign and the backslash in zmakebas's escapes and leaves control
// codes out: the braces of this lister's controls ({INK 2}, {AT 1,2}, {CHR$ 6} ...) go, and its
// Unicode characters become those escapes, so that the two listings compare line for line.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Decodes one UTF-8 sequence at text[at], moving at past it.
inline char32_t nextCodePoint(const std::string& text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t cp = lead & (0x3F >> extra);
    for (int i = 0; i < extra && at < text.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return cp;
}

// Block graphic b (0-15) in zmakebas's drawing: left column, right column; ' top, . bottom.
inline std::string blockDrawing(int b)
{
    auto column = [](bool top, bool bottom) { return top ? (bottom ? ':' : '\'') : (bottom ? '.' : ' '); };
    return {'\\', column(b & 2, b & 8), column(b & 1, b & 4)};
}

// The text without this lister's control notations ({INK 2}, {AT 1,2}, {CHR$ 6} ...).
inline std::string withoutControls(const std::string& text)
{
    static const std::string_view words[] = {"INK ",  "PAPER ", "FLASH ", "BRIGHT ", "INVERSE ",
                                             "OVER ", "AT ",    "TAB ",   "CHR$ "};
    auto isControl = [](std::string_view inner) {
        for (const std::string_view word : words) {
            if (inner.size() > word.size() && inner.substr(0, word.size()) == word &&
                inner.find_first_not_of("0123456789?,", word.size()) == std::string_view::npos)
                return true;
        }
        return false;
    };
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t close = text[at] == '{' ? text.find('}', at) : std::string::npos;
        if (close != std::string::npos && isControl(std::string_view(text).substr(at + 1, close - at - 1))) {
            at = close + 1;
            continue;
        }
        out += text[at++];
    }
    return out;
}

inline std::string toListbasicNotation(const std::string& text)
{
    static const char32_t blocks[16] = {0x00A0, 0x259D, 0x2598, 0x2580, 0x2597, 0x2590, 0x259A, 0x259C,
                                        0x2596, 0x259E, 0x258C, 0x259B, 0x2584, 0x259F, 0x2599, 0x2588};
    const std::string plain = withoutControls(text);
    std::string out;
    for (std::size_t at = 0; at < plain.size();) {
        const char32_t cp = nextCodePoint(plain, at);
        const char32_t* block = std::find(std::begin(blocks), std::end(blocks), cp);
        if (block != std::end(blocks))
            out += blockDrawing(static_cast<int>(block - blocks));
        else if (cp >= 0x24B6 && cp <= 0x24CA)
            out += std::string("\\") + static_cast<char>('a' + (cp - 0x24B6));
        else if (cp == 0x00A3)
            out += '`';
        else if (cp == 0x00A9)
            out += "\\*";
        else if (cp == '\\')
            out += "\\\\";
        else if (cp < 0x80)
            out += static_cast<char>(cp);
        else
            ADD_FAILURE() << "no listbasic form for U+" << std::hex << static_cast<unsigned>(cp);
    }
    return out;
}

} // namespace testsupport
