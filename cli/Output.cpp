/*
 * Buffers text and passes it to a sink in blocks, converting numbers and Windows-1252 text to
 * UTF-8 on the way. Every route ends in the one buffer, and flush() is the one place that calls
 * the sink and records a failure.
 */
#include "Output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "DisplayText.h"

namespace listing {

bool FileSink::write(const char* data, std::size_t size)
{
    // Cleared so that a leftover value from an earlier call is not given as the reason.
    errno = 0;
    // The flush is part of the test: fwrite may only fill the stream's own buffer, and a full disk
    // then shows at fflush.
    if (std::fwrite(data, 1, size, m_file) == size && std::fflush(m_file) == 0)
        return true;
    m_reason = errno != 0 ? std::strerror(errno) : "the output stream failed";
    return false;
}

bool FileSink::isTerminal() const
{
#if defined(_WIN32)
    return _isatty(_fileno(m_file)) != 0;
#else
    return ::isatty(::fileno(m_file)) != 0;
#endif
}

Writer::Writer(ByteSink& sink) : m_sink(sink), m_buffer(new char[Capacity]) {}

// The result is dropped here, so a caller that must know of a failure flushes and asks failed()
// beforehand.
Writer::~Writer() { flush(); }

void Writer::appendLarge(const char* data, std::size_t size)
{
    // With 65530 bytes used, 10 more are split: 6 fill the buffer, it is flushed, and 4 start the
    // next.
    while (size > 0) {
        if (m_used == Capacity)
            flush();
        const std::size_t part = std::min(size, Capacity - m_used);
        std::char_traits<char>::copy(m_buffer.get() + m_used, data, part);
        m_used += part;
        data += part;
        size -= part;
    }
}

void Writer::repeat(char c, std::size_t count)
{
    while (count > 0) {
        if (m_used == Capacity)
            flush();
        const std::size_t part = std::min(count, Capacity - m_used);
        std::memset(m_buffer.get() + m_used, c, part);
        m_used += part;
        count -= part;
    }
}

void Writer::decimal(long long value)
{
    constexpr std::size_t kLongest = 20; // "-9223372036854775808"
    // Written straight into the buffer when the longest number fits; otherwise through text, which
    // append may split across a flush.
    if (Capacity - m_used >= kLongest) {
        char* const at = m_buffer.get() + m_used;
        m_used += static_cast<std::size_t>(std::to_chars(at, at + kLongest, value).ptr - at);
        return;
    }
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    append(text, static_cast<std::size_t>(end - text));
}

void Writer::utf8(char32_t cp)
{
    char bytes[4];
    append(bytes, veltrane::encodeUtf8(cp, bytes));
}

void Writer::cp1252(std::string_view text)
{
    // Most text is ASCII: eight bytes at a time are tested for a high bit before any is converted.
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0)
            break;
    }
    // Stays 0 past the words skipped above, so they are copied with the first run.
    std::size_t plain = 0; // the start of a run of ASCII bytes, copied in one piece
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80)
            continue;
        append(text.data() + plain, i - plain);
        utf8(veltrane::cp1252CodePoint(byte));
        plain = i + 1;
    }
    append(text.data() + plain, text.size() - plain);
}

bool Writer::flush()
{
    if (m_used > 0 && !m_failed && !m_sink.write(m_buffer.get(), m_used))
        m_failed = true;
    // Emptied after a failure too, so later text is dropped and the buffer always has room again.
    m_used = 0;
    return !m_failed;
}

} // namespace listing
