#pragma once
// --progress: one line at the foot of a terminal that says how far a long run is, rewritten in
// place. The lister's two streams go through the sinks here, which take the line away before any
// of their bytes reach the terminal, so that the listing and the reports never mix with it; the
// line comes back at the next image done.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "Output.h"

namespace listing {

class ProgressLine {
public:
    // Shows nothing unless `enabled` and err is a terminal; `out` only matters when it is the
    // terminal too.
    ProgressLine(ByteSink& out, ByteSink& err, bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The sinks to write the listing and the reports to.
    ByteSink& out() { return m_out; }
    ByteSink& err() { return m_err; }

    // `done` images so far, the last of them at `path`; the line is redrawn a few times a second
    // at most.
    void update(std::size_t done, std::string_view path);
    // Takes the line away for good (the summary, the shell's prompt come after it).
    void finish();

    // The line's text for `done` images at `perSecond`, the path's end kept within `width`
    // columns (counted as characters of UTF-8): "veltrane-ls: 1200 images, 340/s: dir/game.tap".
    static std::string text(std::size_t done, double perSecond, std::string_view path, std::size_t width);

private:
    class Sink : public ByteSink {
    public:
        Sink(ProgressLine& line, ByteSink& inner, bool sharesTerminal)
            : m_line(line), m_inner(inner), m_sharesTerminal(sharesTerminal)
        {
        }
        bool write(const char* data, std::size_t size) override;
        std::string failureReason() const override { return m_inner.failureReason(); }
        bool isTerminal() const override { return m_inner.isTerminal(); }

    private:
        ProgressLine& m_line;
        ByteSink& m_inner;
        bool m_sharesTerminal;
    };

    void erase();

    ByteSink& m_terminal;
    bool m_enabled;
    bool m_shown = false;
    Sink m_out;
    Sink m_err;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_drawn;
};

} // namespace listing
