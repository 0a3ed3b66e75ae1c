/*
 * Turns a message number and the caller's text into one worded report and hands it to the sink of
 * the calling thread. reportUnitError builds the text through formatUnitReport, which takes the
 * cause from causeText, which in turn looks up the number in the reporter's table. Which sink
 * receives it depends on a per-thread pointer that guards set and restore. The stderr sink splits
 * the text into lines again with reportLines before it prints.
 */
#include "ReportUnitError.h"

#include <cstdio>

#include "DisplayText.h"

namespace veltrane {

namespace {

// Each thread's own: the lister's workers each collect the reports of the image they read.
thread_local ReportSink* t_sink = nullptr;

ReportSink& defaultSink()
{
    // C++ builds a local static once even when several threads arrive together; they then share
    // this one object.
    static StderrReportSink sink;
    return sink;
}

} // namespace

ReportSink& currentReportSink() { return t_sink ? *t_sink : defaultSink(); }

// The old pointer is saved before the new one replaces it, so nested guards must end in reverse
// order, on the thread that made them. The sink is held by address and must outlive the guard.
ScopedReportSink::ScopedReportSink(ReportSink& sink) : m_previous(t_sink) { t_sink = &sink; }

ScopedReportSink::~ScopedReportSink() { t_sink = m_previous; }

void StderrReportSink::report(const Report& report)
{
    const char* word = report.kind == DialogType::Warning ? "Warning" : "Error";
    const std::string text = reportTextForDisplay(report.text);
    std::fprintf(stderr, "%s: %s\n", word, text.c_str());
    std::fflush(stderr);
}

std::string quoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    for (char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    result += '\'';
    return result;
}

const MessageCause* UnitReporter::find(std::uint16_t id) const
{
    for (const MessageCause& row : *this) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

std::string causeText(const UnitReporter& reporter, std::uint16_t id, std::string_view callerText)
{
    const MessageCause* row = reporter.find(id);
    if (!row)
        return std::string(callerText);
    std::string cause(row->lead);
    switch (row->embed) {
    case Embed::None:
        break;
    case Embed::Text:
        cause += callerText;
        break;
    case Embed::Quoted:
        cause += quoted(callerText);
        break;
    }
    cause += row->tail;
    return cause;
}

std::string formatUnitReport(const UnitReporter& reporter, std::uint16_t id, std::string_view callerText)
{
    const std::string cause = causeText(reporter, id, callerText);

    char number[16];
    // At least three digits: 8 becomes 008, while 65535 keeps its five, which the buffer holds.
    std::snprintf(number, sizeof number, "%.3u", static_cast<unsigned>(id));

    std::string text;
    text.reserve(cause.size() + reporter.name.size() + 64);
    if (reporter.isUnit)
        text += "Unit ";
    text += quoted(reporter.name);
    text += " reports exception. ";
    text += "Message ID: #";
    text += number;
    text += "\r\r";
    text += "Causon: ";
    text += cause;
    text += '.';
    return text;
}

void reportUnitError(const UnitReporter& reporter, std::uint16_t id, std::string_view callerText, DialogType type)
{
    currentReportSink().report(Report{type, formatUnitReport(reporter, id, callerText)});
}

std::vector<std::string> reportLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\r', start);
        // Without a further carriage return the count is npos, which substr cuts to the rest of
        // the text.
        lines.push_back(escapeControls(text.substr(start, end == std::string_view::npos ? end : end - start)));
        // The test comes after the push, so even an empty text gives one line, which
        // reportTextForDisplay needs for front().
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
        if (start < text.size() && text[start] == '\n')
            ++start; // a CR LF pair is one line break, not two
    }
}

std::string reportTextForDisplay(std::string_view text)
{
    const std::vector<std::string> lines = reportLines(text);
    std::string result = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i)
        result += '\n' + lines[i];
    return result;
}

} // namespace veltrane
