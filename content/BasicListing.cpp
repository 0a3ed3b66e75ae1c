/*
 * Turns tokenized ZX Spectrum BASIC into readable text and says where and why the listing stopped.
 * The tape and disk entry points choose the program length and the autostart line, and both hand
 * the walk over the line records to ListBasic. That walk passes the body of a line to a
 * LineRenderer of its own, so quote and REM state does not leak into the next line. The finished
 * BasicListing then feeds two formatters, one for the lines and one for the stop reason.
 */
#include "BasicListing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "DisplayText.h"
#include "ZxCharset.h"
#include "ZxFormats.h"

namespace content {

namespace {

constexpr std::uint8_t kNumberMark = 0x0E;
// The digits as typed already stand in the text before the mark, so these bytes are skipped, not
// printed.
constexpr std::size_t kHiddenNumberLength = 5;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kQuote = '"';
constexpr std::uint8_t kInk = 0x10;
constexpr std::uint8_t kAt = 0x16;
constexpr std::uint8_t kTab = 0x17;
constexpr std::uint8_t kSpectrum = 0xA3;
constexpr std::uint8_t kPlay = 0xA4;
constexpr std::uint8_t kRnd = 0xA5;
constexpr std::uint8_t kPi = 0xA7;
constexpr std::uint8_t kOr = 0xC5;
constexpr std::uint8_t kRem = 0xEA;

// A larger number ends the walk in ListBasic, which is how bytes that are not a program line are
// noticed.
constexpr std::uint16_t kLastLineNumber = 16383;
constexpr std::size_t kLineHeaderLength = 4;

// From this value up, a stored autostart line means there is none.
constexpr std::uint16_t kNoAutoStart = 32768;

// From SPECTRUM (0xA3) to COPY (0xFF).
constexpr const char* kKeywords[] = {
    "SPECTRUM", "PLAY",   "RND",   "INKEY$", "PI",     "FN",     "POINT",     "SCREEN$", "ATTR",    "AT",
    "TAB",      "VAL$",   "CODE",  "VAL",    "LEN",    "SIN",    "COS",       "TAN",     "ASN",     "ACS",
    "ATN",      "LN",     "EXP",   "INT",    "SQR",    "SGN",    "ABS",       "PEEK",    "IN",      "USR",
    "STR$",     "CHR$",   "NOT",   "BIN",    "OR",     "AND",    "<=",        ">=",      "<>",      "LINE",
    "THEN",     "TO",     "STEP",  "DEF FN", "CAT",    "FORMAT", "MOVE",      "ERASE",   "OPEN #",  "CLOSE #",
    "MERGE",    "VERIFY", "BEEP",  "CIRCLE", "INK",    "PAPER",  "FLASH",     "BRIGHT",  "INVERSE", "OVER",
    "OUT",      "LPRINT", "LLIST", "STOP",   "READ",   "DATA",   "RESTORE",   "NEW",     "BORDER",  "CONTINUE",
    "DIM",      "REM",    "FOR",   "GO TO",  "GO SUB", "INPUT",  "LOAD",      "LIST",    "LET",     "PAUSE",
    "NEXT",     "POKE",   "PRINT", "PLOT",   "RUN",    "SAVE",   "RANDOMIZE", "IF",      "CLS",     "DRAW",
    "CLEAR",    "RETURN", "COPY",
};
// Keywords are looked up by token minus 0xA3, so a missing or extra entry would shift the names
// after it.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 0x100 - kSpectrum, "one text per token");

constexpr const char* kColourControls[] = {"INK", "PAPER", "FLASH", "BRIGHT", "INVERSE", "OVER"};

// The ROM's rule: RND, INKEY$, PI and the other functions up to BIN are printed without a
// leading space, as are the operators that do not start with a letter; SPECTRUM and PLAY
// came later and are printed as commands.
bool wantsLeadingSpace(std::uint8_t token, const char* text)
{
    if (token > kPlay && token < kOr)
        return false;
    return text[0] >= 'A';
}

// RND, INKEY$ and PI take no space after them. Otherwise the last character decides: PRINT and
// STR$ get one, while "<=" and "OPEN #" do not.
bool wantsTrailingSpace(std::uint8_t token, const char* text)
{
    if (token >= kRnd && token <= kPi)
        return false;
    const char last = std::string_view(text).back();
    return last == '$' || last >= 'A';
}

// Holds the state of one line while it is rendered. render() moves the text out at the end, so an
// instance serves for one line.
class LineRenderer {
public:
    explicit LineRenderer(BasicMode mode) : m_mode(mode) {}

    std::string render(ByteSpan body)
    {
        // A control's parameters end where the line does: the closing 0x0D is never one of them.
        const std::size_t lineEnd = body.size > 0 && body[body.size - 1] == kEnter ? body.size - 1 : body.size;
        std::size_t at = 0;
        while (at < body.size) {
            const std::uint8_t b = body[at++];
            if (b == kNumberMark) {
                // A cut line may hold fewer than five bytes here; the minimum keeps the position
                // from passing the end of the body.
                at += std::min(kHiddenNumberLength, body.size - at);
            } else if (b >= kInk && b <= kTab) {
                // AT and TAB take two parameter bytes, the colour controls one. With the body 16
                // 0A 0D (hex), AT wants two but finds one before the closing 0x0D, so the text is
                // "{AT 10,?}" and the 0x0D still ends the line.
                const std::size_t wanted = b >= kAt ? 2 : 1;
                const std::size_t have = at < lineEnd ? std::min(wanted, lineEnd - at) : 0;
                control(b, body, at, have);
                at += have;
            } else if (b == kEnter && at == body.size) {
                // the line's end
            } else if (b < ' ') {
                // Other control codes are shown by number, including a 0x0D that is not the last
                // byte.
                m_text += "{CHR$ " + std::to_string(b) + "}";
            } else if (b < zx::kFirstBlockGraphic) {
                character(b);
            } else if (b < kSpectrum || isUdg(b)) {
                glyph(zx::SpectrumCharacter(b));
            } else {
                keyword(b);
            }
        }
        return std::move(m_text);
    }

private:
    bool isUdg(std::uint8_t b) const
    {
        // 0xA3 and 0xA4 are user-defined graphics in 48K mode, and inside a string in any mode;
        // elsewhere they are the keywords SPECTRUM and PLAY.
        return (b == kSpectrum || b == kPlay) && (m_mode == BasicMode::Spectrum48 || m_inString);
    }

    void character(std::uint8_t b)
    {
        // After REM a quote is plain text. Toggling there would let an unpaired quote in a remark
        // change how 0xA3 and 0xA4 are read.
        if (b == kQuote && !m_afterRem)
            m_inString = !m_inString;
        if (zx::IsAsciiCharacter(b))
            put(static_cast<char>(b));
        else
            glyph(zx::SpectrumCharacter(b));
    }

    void glyph(char32_t codePoint)
    {
        veltrane::appendUtf8(m_text, codePoint);
        m_lastWasSpace = false;
    }

    void put(char c)
    {
        m_text += c;
        m_lastWasSpace = c == ' ';
    }

    void keyword(std::uint8_t token)
    {
        const char* text = kKeywords[token - kSpectrum];
        // The check on the last character avoids a double space: in RANDOMIZE followed by another
        // command word, the first one's trailing space serves both.
        if (wantsLeadingSpace(token, text) && !m_lastWasSpace)
            put(' ');
        m_text += text;
        m_lastWasSpace = false;
        if (wantsTrailingSpace(token, text))
            put(' ');
        // A REM token within quotes is part of the string and starts no remark.
        if (token == kRem && !m_inString)
            m_afterRem = true;
    }

    // Writes the control in braces, with "?" for a parameter the line is too short to hold. It
    // leaves m_lastWasSpace alone, so a following keyword is spaced as if the control were not
    // there.
    void control(std::uint8_t code, ByteSpan body, std::size_t at, std::size_t have)
    {
        auto parameter = [&](std::size_t i) { return i < have ? std::to_string(body[at + i]) : std::string("?"); };
        m_text += '{';
        if (code == kAt) {
            m_text += "AT " + parameter(0) + "," + parameter(1);
        } else if (code == kTab) {
            m_text += "TAB ";
            // The column is one little-endian word, so with either byte missing no number can be
            // given.
            m_text += have == 2 ? std::to_string(body[at] | (body[at + 1] << 8)) : std::string("?");
        } else {
            m_text += kColourControls[code - kInk];
            m_text += " " + parameter(0);
        }
        m_text += '}';
    }

    BasicMode m_mode;
    std::string m_text;
    bool m_lastWasSpace = false; // a line's first keyword gets its leading space
    bool m_inString = false;
    bool m_afterRem = false;
};

// Reads a little-endian word without a bounds check; the caller must make sure that at + 1 is
// inside the span.
std::uint16_t word(ByteSpan bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::optional<std::uint16_t> autoStartLine(std::uint16_t line)
{
    if (line >= kNoAutoStart)
        return std::nullopt;
    return line;
}

} // namespace

std::string RenderBasicLine(ByteSpan body, BasicMode mode) { return LineRenderer(mode).render(body); }

// Walks the records: a two-byte number, a two-byte length, then the body. stopOffset follows the
// start of the current record, so an early return leaves it at the line that failed.
BasicListing ListBasic(ByteSpan bytes, std::size_t programLength, BasicMode mode)
{
    BasicListing listing;
    listing.programLength = programLength;
    const std::size_t end = std::min(programLength, bytes.size);
    // Running out of bytes has two causes. With a program length of 100 and 60 bytes present, the
    // data is short; with 100 or more present, the line itself overruns the program.
    const BasicStop cutStop = end < programLength ? BasicStop::BytesEnded : BasicStop::LineCut;
    std::size_t at = 0;
    while (at < end) {
        listing.stopOffset = at;
        if (end - at < 2) {
            listing.stop = cutStop;
            return listing;
        }
        // The line number is stored high byte first, unlike the length after it. It is judged
        // before the full header is required, so two bytes are enough to recognise the end of the
        // program.
        const auto number = static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
        if (number > kLastLineNumber) {
            listing.stop = BasicStop::LineNumberPastEnd;
            return listing;
        }
        if (end - at < kLineHeaderLength) {
            listing.stop = cutStop;
            return listing;
        }
        const std::size_t length = word(bytes, at + 2);
        const std::size_t body = at + kLineHeaderLength;
        // A line that claims more than is left is still listed, with the part that exists, before
        // the walk stops.
        const std::size_t available = std::min(length, end - body);
        listing.lines.push_back({number, at, RenderBasicLine(ByteSpan(bytes.data + body, available), mode)});
        if (available < length) {
            listing.stop = cutStop;
            return listing;
        }
        // The position grows by at least the four header bytes, so a zero length cannot stall the
        // loop.
        at = body + length;
    }
    listing.stopOffset = end;
    if (end < programLength)
        listing.stop = BasicStop::BytesEnded;
    return listing;
}

// The second header parameter is used as the program length, so payload bytes beyond it are not
// listed; the first is the autostart line.
BasicListing ListTapeBasic(ByteSpan payload, std::uint16_t param1, std::uint16_t param2, BasicMode mode)
{
    BasicListing listing = ListBasic(payload, param2, mode);
    listing.autoStart = autoStartLine(param1);
    return listing;
}

BasicListing ListDiskBasic(ByteSpan fileBytes, std::uint16_t start, std::uint16_t length, BasicMode mode)
{
    BasicListing listing = ListBasic(fileBytes, length, mode);
    // The autostart trailer is looked for at the start value first, then at the length. The first
    // place with both marks decides, even if its word means no autostart.
    for (const std::size_t mark : {std::size_t{start}, std::size_t{length}}) {
        if (mark + zx::kBasicTrailerLength <= fileBytes.size && fileBytes[mark] == zx::kBasicMark0 &&
            fileBytes[mark + 1] == zx::kBasicMark1) {
            listing.autoStart = autoStartLine(word(fileBytes, mark + 2));
            break;
        }
    }
    return listing;
}

std::string FormatBasicListing(const BasicListing& listing)
{
    std::string out;
    for (const BasicLine& line : listing.lines) {
        char number[8];
        // Right-aligned in five columns, with no separator added: a first keyword brings its own
        // space, as in "   10 BORDER 0: PAPER 0".
        std::snprintf(number, sizeof number, "%5u", static_cast<unsigned>(line.number));
        out += number;
        out += line.text;
        out += '\n';
    }
    return out;
}

// Gives an empty string for a complete listing, so the caller can test for that before printing.
std::string DescribeBasicStop(const BasicListing& listing)
{
    const std::string where = "The listing stops at offset " + std::to_string(listing.stopOffset) + ": ";
    switch (listing.stop) {
    case BasicStop::Complete:
        return {};
    case BasicStop::LineNumberPastEnd:
        return where + "a line number above " + std::to_string(kLastLineNumber) + " ends the program there.";
    case BasicStop::LineCut:
        return where + "the line there runs past the program's length of " + std::to_string(listing.programLength) +
               " bytes.";
    case BasicStop::BytesEnded:
        return where + "the bytes end before the program's length of " + std::to_string(listing.programLength) +
               " bytes.";
    }
    return {};
}

} // namespace content
