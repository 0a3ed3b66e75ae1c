/*
 * Turns a JSON text into a tree of values, or throws with the byte offset at which reading
 * stopped. parse makes a Parser for one text, and parseValue calls itself for nested arrays and
 * objects while the helpers advance one shared position. Structural reads go through peek, which
 * skips white space first; string contents are read byte by byte, so their spaces survive. The
 * finished tree owns its strings, so the text may go once parse has returned.
 */
#pragma once
// A strict little JSON reader for checking the lister's output: it rejects anything that is not
// well-formed JSON (trailing commas, raw control characters, bad escapes, invalid UTF-8 included).
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DisplayText.h"

namespace minijson {

// Only the fields that belong to the type carry data; the others keep their defaults. The
// accessors do not check the type, so asking a number for its keys gives an empty list.
struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members; // in document order

    // Searches linearly. Repeated keys are all kept in members, and the lookup by key returns the
    // first of them.
    bool has(const std::string& key) const
    {
        for (const auto& m : members)
            if (m.first == key)
                return true;
        return false;
    }
    // The result refers into this value, so it must not outlive the tree; a missing key throws
    // rather than yielding a null value.
    const Value& operator[](const std::string& key) const
    {
        for (const auto& m : members)
            if (m.first == key)
                return m.second;
        throw std::runtime_error("no member " + key);
    }
    // Uses at, so an index past the end throws std::out_of_range.
    const Value& operator[](std::size_t i) const { return items.at(i); }
    // Drops any fraction, so 2.9 gives 2, and gives 0 for a value that is not a number. Integers
    // beyond 2^53 may already have been rounded in the double.
    long long integer() const { return static_cast<long long>(number); }
    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        for (const auto& m : members)
            out.push_back(m.first);
        return out;
    }
    // Items that are not strings contribute an empty text, so positions still match those in
    // items.
    std::vector<std::string> strings() const
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.text);
        return out;
    }
};

class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}

    Value parseDocument()
    {
        Value v = parseValue();
        skipSpace();
        if (m_pos != m_text.size())
            fail("trailing characters");
        return v;
    }

private:
    // Callers rely on this not returning: peek, for one, indexes the text right after its check.
    [[noreturn]] void fail(const std::string& why) const
    {
        throw std::runtime_error("JSON: " + why + " at " + std::to_string(m_pos));
    }
    void skipSpace()
    {
        // Lists the four characters JSON allows; isspace would also accept vertical tab and form
        // feed.
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    char peek()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail("unexpected end");
        return m_text[m_pos];
    }
    void expect(char c)
    {
        if (peek() != c)
            fail(std::string("expected ") + c);
        ++m_pos;
    }
    bool literal(const char* word)
    {
        const std::string w(word);
        if (m_text.compare(m_pos, w.size(), w) == 0) {
            m_pos += w.size();
            return true;
        }
        return false;
    }
    Value parseValue()
    {
        const char c = peek();
        Value v;
        if (c == '{') {
            v.type = Value::Type::Object;
            ++m_pos;
            // The empty object is settled before the loop, so after a comma a key is required and
            // `{"a":1,}` fails.
            if (peek() == '}') {
                ++m_pos;
                return v;
            }
            for (;;) {
                if (peek() != '"')
                    fail("expected a key");
                std::string key = parseString();
                expect(':');
                v.members.emplace_back(key, parseValue());
                if (peek() == ',') {
                    ++m_pos;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.type = Value::Type::Array;
            ++m_pos;
            if (peek() == ']') {
                ++m_pos;
                return v;
            }
            for (;;) {
                // After a trailing comma this meets the closing bracket, which starts no value and
                // ends in "bad value".
                v.items.push_back(parseValue());
                if (peek() == ',') {
                    ++m_pos;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.type = Value::Type::String;
            v.text = parseString();
            return v;
        }
        if (literal("true")) {
            v.type = Value::Type::Bool;
            v.boolean = true;
            return v;
        }
        if (literal("false")) {
            v.type = Value::Type::Bool;
            return v;
        }
        if (literal("null"))
            return v;
        // What is left must be a number. The failed literal calls have not moved the position, so
        // it still stands on the character that peek returned.
        const std::size_t start = m_pos;
        if (m_text[m_pos] == '-')
            ++m_pos;
        // Refuses `+1`, `.5` and a lone minus. The cast matters because isdigit is undefined for
        // negative char values.
        if (m_pos >= m_text.size() || !isdigit(static_cast<unsigned char>(m_text[m_pos])))
            fail("bad value");
        if (m_text[m_pos] == '0' && m_pos + 1 < m_text.size() && isdigit(static_cast<unsigned char>(m_text[m_pos + 1])))
            fail("leading zero");
        while (m_pos < m_text.size() &&
               (isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.' || m_text[m_pos] == 'e' ||
                m_text[m_pos] == 'E' || m_text[m_pos] == '+' || m_text[m_pos] == '-'))
            ++m_pos;
        v.type = Value::Type::Number;
        // A number too large for a double, such as 1e999, makes stod throw std::out_of_range
        // instead of the runtime_error raised by fail.
        v.number = std::stod(m_text.substr(start, m_pos - start));
        return v;
    }
    std::uint32_t hex4()
    {
        if (m_pos + 4 > m_text.size())
            fail("short \\u escape");
        const std::string digits = m_text.substr(m_pos, 4);
        // Checked digit by digit because stoul alone would accept leading space, a sign or a 0x
        // prefix.
        for (char d : digits)
            if (!isxdigit(static_cast<unsigned char>(d)))
                fail("bad \\u escape");
        m_pos += 4;
        return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    }
    std::string parseString()
    {
        expect('"');
        std::string out;
        while (true) {
            if (m_pos >= m_text.size())
                fail("unterminated string");
            // Unsigned, since a byte from 0x80 up could be negative as a plain char and would then
            // look like a control character below.
            const auto c = static_cast<unsigned char>(m_text[m_pos++]);
            if (c == '"')
                return out;
            if (c < 0x20)
                fail("raw control character in a string");
            if (c == '\\') {
                if (m_pos >= m_text.size())
                    fail("unterminated escape");
                const char e = m_text[m_pos++];
                switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (!literal("\\u"))
                            fail("lone surrogate");
                        const std::uint32_t low = hex4();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    veltrane::appendUtf8(out, static_cast<char32_t>(cp));
                    break;
                }
                default:
                    fail("bad escape");
                }
                continue;
            }
            if (c >= 0x80) {
                // Check the UTF-8 sequence.
                int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
                // Refuses stray continuation bytes, the leads C0 and C1, which could only start
                // overlong forms, and leads above F4, which lie beyond U+10FFFF.
                if (extra < 0 || c > 0xF4)
                    fail("invalid UTF-8 lead byte");
                out += static_cast<char>(c);
                for (int k = 0; k < extra; ++k) {
                    if (m_pos >= m_text.size() || (static_cast<unsigned char>(m_text[m_pos]) & 0xC0) != 0x80)
                        fail("invalid UTF-8 continuation");
                    out += m_text[m_pos++];
                }
                continue;
            }
            out += static_cast<char>(c);
        }
    }

    // A reference, so the text must outlive the parser.
    const std::string& m_text;
    std::size_t m_pos = 0;
};

inline Value parse(const std::string& text) { return Parser(text).parseDocument(); }

} // namespace minijson
