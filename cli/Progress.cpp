/*
 * Keeps one status line on standard error's terminal while a run goes on. Calls to update draw it,
 * and a write through a sink that shares the terminal erases it first, so output starts on a clear
 * line. m_shown ties the two together: it is set by a draw that succeeded and cleared by an erase.
 * Once finish has run, update draws nothing more.
 */
#include "Progress.h"

#if !defined(_WIN32)
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "DisplayText.h"
#include "Listing.h"

namespace listing {

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr std::string_view kErase = "\r\033[K"; // to the line's start, and clear it

// UTF-8 bytes of the form 10xxxxxx carry on a character: 0xC3 0xA9 is two bytes but counts as one.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += continuationByte(c) ? 0 : 1;
    return count;
}

// The columns of the terminal that standard error shows on; 80 where it does not say.
std::size_t terminalColumns()
{
#if !defined(_WIN32)
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 80;
}

} // namespace

// m_enabled must be declared before the sinks, which are built from it. m_drawn starts at m_start,
// so a run shorter than kRedraw draws nothing.
ProgressLine::ProgressLine(ByteSink& out, ByteSink& err, bool enabled)
    : m_terminal(err), m_enabled(enabled && err.isTerminal()), m_out(*this, out, m_enabled && out.isTerminal()),
      m_err(*this, err, m_enabled), m_start(std::chrono::steady_clock::now()), m_drawn(m_start)
{
}

ProgressLine::~ProgressLine() { finish(); }

bool ProgressLine::Sink::write(const char* data, std::size_t size)
{
    if (m_sharesTerminal)
        m_line.erase();
    return m_inner.write(data, size);
}

void ProgressLine::erase()
{
    if (!m_shown)
        return;
    m_shown = false;
    // Goes to the inner sink directly; through m_err it would come back here.
    m_terminal.write(kErase.data(), kErase.size());
}

void ProgressLine::finish()
{
    erase();
    m_enabled = false;
}

void ProgressLine::update(std::size_t done, std::string_view path)
{
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_drawn < kRedraw)
        return;
    m_drawn = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // The old line is overwritten first and only its leftover tail cleared after the new text, so
    // it is never blank in between.
    std::string line(kErase.substr(0, 1));
    line += text(done, seconds > 0 ? static_cast<double>(done) / seconds : 0, path, terminalColumns());
    line += kErase.substr(1);
    m_shown = m_terminal.write(line.data(), line.size());
}

std::string ProgressLine::text(std::size_t done, double perSecond, std::string_view path, std::size_t width)
{
    std::string line = std::string(kProgram) + ": " + std::to_string(done) + (done == 1 ? " image, " : " images, ") +
                       std::to_string(static_cast<long long>(perSecond + 0.5)) + "/s";
    // Escaped before it is measured, since an escape can take more columns than the byte it
    // replaces.
    const std::string shown = veltrane::escapeControls(path);
    if (shown.empty())
        return line;
    line += ": ";
    // The line stays one column short of the width, so that the terminal never wraps it; a path
    // too long for it keeps its end, where the file's name is.
    const std::size_t room = width > characters(line) + 1 ? width - characters(line) - 1 : 0;
    if (characters(shown) <= room) {
        line += shown;
        return line;
    }
    constexpr std::string_view kCut = "...";
    // No room for the dots and a character: the path goes, and the ": " just added with it.
    if (room <= kCut.size())
        return line.substr(0, line.size() - 2);
    std::size_t start = shown.size();
    // Steps back by bytes but counts only first bytes, so the cut never splits a character. With
    // room 10, "dir/game.tap" keeps 7 and becomes "...ame.tap".
    for (std::size_t kept = 0; start > 0 && kept < room - kCut.size();) {
        --start;
        if (!continuationByte(shown[start]))
            ++kept;
    }
    line += kCut;
    line += shown.substr(start);
    return line;
}

} // namespace listing
