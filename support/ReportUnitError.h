#pragma once
// The one report form shared by every unit, and the pluggable sink that shows it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

enum class DialogType { Warning, Error };

// A report's text is host text: the table's ASCII wording with the caller's text as it came, a
// path or file name as the file system gives it (UTF-8 on Linux and macOS, the ANSI code page on
// Windows). Display text taken from an image is Windows-1252 and is no host text: it would be
// converted (cp1252ToUtf8) before it is put into a report. Lines are separated by carriage
// returns (13).
struct Report {
    DialogType kind;
    std::string text;
};

// Receives every report of every unit. The GUI shows a modal box, the lister writes
// to stderr or collects JSON, tests capture. A sink must not throw.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void report(const Report& report) = 0;
};

// The sink in force on the calling thread: the one its innermost guard installed, or the
// process-wide stderr sink on a thread that has installed none.
ReportSink& currentReportSink();

// Installs a sink for the calling thread for the lifetime of the guard and restores the previous
// one after it. Each thread has its own: a worker that loads images beside others installs a sink
// of its own, and no other thread's reports reach it.
class ScopedReportSink {
public:
    explicit ScopedReportSink(ReportSink& sink);
    ~ScopedReportSink();
    ScopedReportSink(const ScopedReportSink&) = delete;
    ScopedReportSink& operator=(const ScopedReportSink&) = delete;

private:
    ReportSink* m_previous;
};

// Writes "Warning: " or "Error: " and the text to stderr, ending with a line feed; carriage
// returns become line feeds, and the bytes go out as they are.
class StderrReportSink : public ReportSink {
public:
    void report(const Report& report) override;
};

// Drops every report: for runs of many loads that show nothing (fuzzing, benchmarks).
class SilentReportSink : public ReportSink {
public:
    void report(const Report&) override {}
};

// Keeps every report in order; used by tests and by the lister's JSON output.
class CapturingReportSink : public ReportSink {
public:
    void report(const Report& report) override { reports.push_back(report); }
    std::vector<Report> reports;
};

// How a cause takes the caller's text.
enum class Embed : std::uint8_t {
    None,   // the cause is the lead alone
    Text,   // lead, the caller's text, tail
    Quoted, // lead, the caller's text in single quotes (quoted()), tail
};

// One row of a reporter's table of causes: message number and cause text.
struct MessageCause {
    std::uint16_t id;
    std::string_view lead;
    Embed embed = Embed::None;
    std::string_view tail = {};
};

// A reporter: its title, whether it is a unit ("Unit 'x'") or the product ('Veltrane'), and its
// table of causes. A number without a row shows the caller's text as its cause.
struct UnitReporter {
    std::string_view name;
    bool isUnit;
    const MessageCause* causes = nullptr;
    std::size_t causeCount = 0;

    constexpr UnitReporter(std::string_view reporterName, bool unit) : name(reporterName), isUnit(unit) {}
    template <std::size_t N>
    constexpr UnitReporter(std::string_view reporterName, bool unit, const MessageCause (&table)[N])
        : name(reporterName), isUnit(unit), causes(table), causeCount(N)
    {
    }

    const MessageCause* begin() const { return causes; }
    const MessageCause* end() const { return causes + causeCount; }
    // The row of a message number, or nullptr.
    const MessageCause* find(std::uint16_t id) const;
};

// The cause of a message: its row's text with the caller's text put in, or the caller's text
// when the number has no row.
std::string causeText(const UnitReporter& reporter, std::uint16_t id, std::string_view callerText);

// Name in single quotes with inner single quotes doubled: it's -> 'it''s'.
std::string quoted(std::string_view text);

// The complete report text of the one form.
std::string formatUnitReport(const UnitReporter& reporter, std::uint16_t id, std::string_view callerText);

// Builds the text and hands it to the current sink.
void reportUnitError(const UnitReporter& reporter, std::uint16_t id, std::string_view callerText, DialogType type);

// The lines of a report text, which carriage returns separate (a CR LF pair is one break), each
// with its control bytes escaped (escapeControls): a byte of a file name in a report can then
// neither make a line of its own nor reach a terminal as a command.
std::vector<std::string> reportLines(std::string_view text);

// Those lines joined by line feeds, for terminals.
std::string reportTextForDisplay(std::string_view text);

} // namespace veltrane
