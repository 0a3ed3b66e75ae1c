#pragma once
// A small JSON writer straight into the lister's output: objects, arrays, strings, numbers,
// booleans and null, commas placed for you.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "Output.h"

namespace listing {

// How the bytes of a string are taken.
enum class JsonText {
    Utf8,   // UTF-8; bytes that do not form UTF-8 become U+FFFD so the document stays valid
    Bytes,  // a host path: UTF-8 kept, every byte that does not form UTF-8 written as \udc80..\udcff
    Cp1252, // Windows-1252 display text, converted to UTF-8
};

class JsonWriter {
public:
    explicit JsonWriter(Writer& out) : m_out(out) {}

    // The small pieces are inline: a listing of a million rows writes tens of millions of them.
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Keys are the lister's own words, which need no escape.
    template <std::size_t N>
    void key(const char (&name)[N])
    {
        key(name, N - 1);
    }
    // A key and its value, as key() and value() write them.
    template <std::size_t N, typename... Value>
    void field(const char (&name)[N], Value&&... given)
    {
        key(name);
        value(std::forward<Value>(given)...);
    }
    void key(const char* name, std::size_t length)
    {
        separate();
        m_out.put('"');
        m_out.append(name, length);
        m_out.append("\":", 2);
        m_afterKey = true;
    }
    void value(std::string_view text, JsonText kind = JsonText::Utf8);
    void value(const char* text) { value(std::string_view(text)); }
    void value(long long number)
    {
        separate();
        m_out.decimal(number);
    }
    void value(int number) { value(static_cast<long long>(number)); }
    void value(unsigned number) { value(static_cast<long long>(number)); }
    void value(bool flag)
    {
        separate();
        if (flag)
            m_out.append("true", 4);
        else
            m_out.append("false", 5);
    }
    void null()
    {
        separate();
        m_out.append("null", 4);
    }
    // Raw bytes as lowercase hexadecimal, two digits a byte.
    void hexValue(std::string_view bytes);

    // The quoted form of a text, as value() writes it.
    static std::string quote(std::string_view text, JsonText kind = JsonText::Utf8);

private:
    void separate()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (m_depth > 0 && m_depth <= kDepth) {
            if (!m_first[m_depth - 1])
                m_out.put(',');
            m_first[m_depth - 1] = false;
        }
    }
    void open(char bracket)
    {
        separate();
        m_out.put(bracket);
        if (m_depth < kDepth)
            m_first[m_depth] = true;
        ++m_depth;
    }
    void close(char bracket)
    {
        m_out.put(bracket);
        --m_depth;
    }

    Writer& m_out;
    static constexpr std::size_t kDepth = 16;
    std::array<bool, kDepth> m_first{}; // per open container: no element written yet
    std::size_t m_depth = 0;
    bool m_afterKey = false;
};

// A quoted JSON string on its own, for callers that write the frame around it themselves.
void writeJsonString(Writer& out, std::string_view text, JsonText kind);

// Lowercase hexadecimal of raw bytes, two digits a byte.
std::string hexBytes(std::string_view bytes);

} // namespace listing
