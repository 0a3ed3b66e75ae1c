/*
 * Turns text and raw bytes into JSON strings. Quoted text goes through writeQuoted, whether it
 * comes from a JsonWriter value, quote or writeJsonString; it copies runs of unchanged bytes in
 * one piece and breaks a run only where a byte must be escaped or converted. Hexadecimal output
 * skips that path, since its digits never need an escape.
 */
#include "Json.h"

#include "DisplayText.h"

namespace listing {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence at text[i], or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // Leads C0 and C1 could only encode ASCII in two bytes, and those above F4 pass U+10FFFF, so
    // neither is accepted. E2 82 AC starts with cp 2, becomes 0x82, then 0x20AC.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    // Refuses longer encodings than needed, such as E0 80 AF, which yields 0x2F and is below
    // 0x800, and also surrogates, which UTF-8 may not carry.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void escapeAscii(Writer& out, unsigned char byte)
{
    switch (byte) {
    case '"':
        out.append("\\\"", 2);
        return;
    case '\\':
        out.append("\\\\", 2);
        return;
    // The short forms keep a report's carriage returns readable as "\r".
    case '\r':
        out.append("\\r", 2);
        return;
    case '\n':
        out.append("\\n", 2);
        return;
    case '\t':
        out.append("\\t", 2);
        return;
    default:
        break;
    }
    const char escaped[6] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    out.append(escaped, sizeof escaped);
}

// The bytes that go out as they are whatever the kind of text: printable ASCII but the quote and
// the backslash.
struct PlainBytes {
    std::array<bool, 256> plain{};
    constexpr PlainBytes()
    {
        for (int byte = 0x20; byte < 0x7F; ++byte)
            plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
    }
};
constexpr PlainBytes kPlain;

void writeQuoted(Writer& out, std::string_view text, JsonText kind)
{
    out.put('"');
    std::size_t plain = 0; // the start of a run that goes out as it is
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (kPlain.plain[byte]) {
            ++i;
            continue;
        }
        if (byte < 0x80) {
            // The pending run goes out before the escape to keep the order; the next run then
            // starts after this byte.
            out.append(text.data() + plain, i - plain);
            escapeAscii(out, byte);
            plain = ++i;
            continue;
        }
        // In this kind each high byte is a character by itself, so it is converted before any test
        // for UTF-8.
        if (kind == JsonText::Cp1252) {
            out.append(text.data() + plain, i - plain);
            out.utf8(veltrane::cp1252CodePoint(byte));
            plain = ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        if (length > 0) {
            // A well-formed sequence stays part of the current run and is copied with it later.
            i += length;
            continue;
        }
        out.append(text.data() + plain, i - plain);
        if (kind == JsonText::Bytes) {
            // A lone low surrogate, \udc80..\udcff, stands for the byte: no character of a
            // text parses to one, so the bytes come back exactly (as "surrogateescape" decodes).
            const char escaped[6] = {'\\', 'u', 'd', 'c', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
            out.append(escaped, sizeof escaped);
        } else
            out.utf8(0xFFFD);
        // Only one byte is consumed, so the next is judged afresh: E2 82 followed by "A" gives two
        // replacements in Utf8 text, then the letter.
        plain = ++i;
    }
    out.append(text.data() + plain, text.size() - plain);
    out.put('"');
}

} // namespace

void writeJsonString(Writer& out, std::string_view text, JsonText kind) { writeQuoted(out, text, kind); }

void JsonWriter::value(std::string_view text, JsonText kind)
{
    separate();
    writeQuoted(m_out, text, kind);
}

void JsonWriter::hexValue(std::string_view bytes)
{
    separate();
    m_out.put('"');
    char digits[64];
    std::size_t used = 0;
    for (char c : bytes) {
        // The buffer holds 64 digits, or 32 bytes; as digits go in by pairs, testing once a byte
        // is enough.
        if (used == sizeof digits) {
            m_out.append(digits, used);
            used = 0;
        }
        // Made unsigned first, as a negative char would give an index outside the digit table.
        const auto byte = static_cast<unsigned char>(c);
        digits[used++] = kHexDigits[byte >> 4];
        digits[used++] = kHexDigits[byte & 0x0F];
    }
    m_out.append(digits, used);
    m_out.put('"');
}

std::string JsonWriter::quote(std::string_view text, JsonText kind)
{
    StringSink sink;
    {
        // The inner scope ends the writer before sink.text is read, so nothing is left in its
        // buffer.
        Writer out(sink);
        writeQuoted(out, text, kind);
    }
    return sink.text;
}

std::string hexBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    return out;
}

} // namespace listing
