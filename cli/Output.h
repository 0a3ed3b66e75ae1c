#pragma once
// Where the lister's text goes: one buffered writer per stream over a sink of bytes. A listing of a
// million rows is written as it is made, 64 KiB at a time, never held whole.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace listing {

// A destination of bytes. write() gives false when the bytes could not all be written, and
// failureReason() then says why in the system's words.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const char* data, std::size_t size) = 0;
    virtual std::string failureReason() const = 0;
    // True when the bytes go to a terminal, where a picture's bytes would only garble the screen.
    virtual bool isTerminal() const { return false; }
};

// A C stream, written with fwrite; the writer above it does the buffering.
class FileSink : public ByteSink {
public:
    explicit FileSink(std::FILE* file) : m_file(file) {}
    bool write(const char* data, std::size_t size) override;
    std::string failureReason() const override { return m_reason; }
    bool isTerminal() const override;

private:
    std::FILE* m_file;
    std::string m_reason;
};

// Keeps everything written, for tests.
class StringSink : public ByteSink {
public:
    bool write(const char* data, std::size_t size) override
    {
        text.append(data, size);
        return true;
    }
    std::string failureReason() const override { return {}; }
    std::string text;
};

// Collects bytes into a fixed buffer and hands it to the sink whenever it fills. After the first
// failed write everything else is dropped and failed() stays true.
class Writer {
public:
    static constexpr std::size_t Capacity = 64 * 1024;

    explicit Writer(ByteSink& sink);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void append(const char* data, std::size_t size)
    {
        if (size <= Capacity - m_used) {
            std::char_traits<char>::copy(m_buffer.get() + m_used, data, size);
            m_used += size;
        } else {
            appendLarge(data, size);
        }
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void put(char c)
    {
        if (m_used == Capacity)
            flush();
        m_buffer[m_used++] = c;
    }
    void repeat(char c, std::size_t count);
    void decimal(long long value);
    // Windows-1252 display text as UTF-8.
    void cp1252(std::string_view text);
    // One code point in UTF-8.
    void utf8(char32_t codePoint);

    // Writes out what is buffered; false once any write has failed.
    bool flush();
    bool failed() const { return m_failed; }
    std::string failureReason() const { return m_sink.failureReason(); }

private:
    void appendLarge(const char* data, std::size_t size);

    ByteSink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    bool m_failed = false;
};

} // namespace listing
