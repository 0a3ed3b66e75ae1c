#include "HardeningSupport.h"

#include <cstdio>
#include <map>
#include <regex>

#include "FileStreaming.h"
#include "TestSupport.h"
#include "zxMedia.h"

namespace hardening {

bool parseReport(const std::string& text, ReportId& out)
{
    static const std::regex form(R"(^Unit '([A-Za-z_]+)' reports exception\. Message ID: #([0-9]{3})\r\rCauson: )");
    std::smatch match;
    if (!std::regex_search(text, match, form))
        return false;
    out.unit = match[1];
    out.id = std::stoi(match[2]);
    return true;
}

std::string describe(const ReportId& id) { return id.unit + " #" + std::to_string(id.id); }

std::string expectedReportText(const ReportId& id)
{
    // The causes as the message tables state them; those with a number in them are left out.
    static const std::map<ReportId, std::string> causes = {
        {zx(1), "Invalid file's format"},
        {zx(3), "Invalid file format"},
        {zx(5), "Invalid SPT value.\rTRD format supports only standard TR-DOS diskettes"},
        {zx(6), "Unrecognized TR-DOS diskette type"},
        {zx(7), "Image file size not correspond to the TR-DOS disk type"},
        {zx(12), "Declared file amount and total are not equal"},
        {zx(13), "Probably unsupported FDI format modification"},
        {zx(16), "Incorrect track number"},
        {zx(17), "Incorrect sector number"},
        {zx(18), "Incorrect data offset in sector"},
        {zx(19), "Corrupted tape image file"},
        {zx(21), "This program not supports nonstandard diskettes for FDI yet"},
        {stream(1), "FileStream assign failed.\rHint: probably due to share access limitation"},
        {stream(2), "Invalid current offset in FileStream"},
        {stream(3), "GetFileInformationByHandle instruction failed"},
        {stream(4), "FileStream reading error"},
    };
    const auto found = causes.find(id);
    if (found == causes.end())
        return {};
    char number[8];
    std::snprintf(number, sizeof number, "%.3d", id.id);
    return "Unit '" + id.unit + "' reports exception. Message ID: #" + number + "\r\rCauson: " + found->second + ".";
}

Outcome loadImage(const std::string& path)
{
    Outcome outcome;
    zxMedia::state().reset();
    veltrane::CapturingReportSink sink;
    {
        veltrane::ScopedReportSink guard(sink);
        outcome.descriptorsBefore = testsupport::openDescriptorCount();
        std::string opened = path;
        if (zxMedia::ChooseFormat(opened))
            outcome.loaded = zxMedia::OpenMediaFile(opened) && zxMedia::LoadMedia();
        outcome.streamLeftOpen = static_cast<bool>(zxMedia::state().MediaStream);
        zxMedia::state().MediaStream.reset(); // so that one fault does not spill into the next case
        outcome.descriptorsAfter = testsupport::openDescriptorCount();
    }
    outcome.reports = sink.reports;
    return outcome;
}

const MessageTable& trdTable()
{
    static const MessageTable table{{zx(1), zx(5), zx(6), zx(16), zx(17), zx(18), stream(2), stream(4)},
                                    {zx(7), zx(12)}};
    return table;
}

const MessageTable& fdiTable()
{
    static const MessageTable table{{zx(3), zx(6), zx(11), zx(15), zx(16), zx(17), zx(18), stream(2), stream(4)},
                                    {zx(12), zx(13), zx(14), zx(21)}};
    return table;
}

const MessageTable& tapeTable()
{
    static const MessageTable table{{zx(19), stream(2), stream(4)}, {}};
    return table;
}

namespace {

// A report of a known cause must read exactly as its table says; 11, 14 and 15 carry numbers.
std::string checkText(const veltrane::Report& report, const ReportId& id)
{
    const std::string expected = expectedReportText(id);
    if (!expected.empty())
        return report.text == expected ? std::string() : "report text differs from the table: " + report.text;
    static const std::map<int, std::regex> numbered = {
        {11, std::regex(R"(Causon: Diskette maintain bad block: Trk: [0-9]{3,}, Sec: [0-9]{3,}\.$)")},
        {14, std::regex(R"(Causon: Non-typical disk: maintain [0-9]+ cylinders\.$)")},
        {15, std::regex(R"(Causon: Critical event: FDI header reports about[0-9]+ disk sides\.$)")},
    };
    const auto found = id.unit == "zxMedia" ? numbered.find(id.id) : numbered.end();
    if (found == numbered.end() || !std::regex_search(report.text, found->second))
        return "report text differs from the table: " + report.text;
    return {};
}

} // namespace

ReportId stoppingError(const Outcome& outcome)
{
    ReportId found;
    int errors = 0;
    for (const veltrane::Report& report : outcome.reports) {
        if (report.kind == veltrane::DialogType::Error) {
            ++errors;
            parseReport(report.text, found);
        }
    }
    return errors == 1 ? found : ReportId{};
}

std::string judge(const Outcome& outcome, const MessageTable& table)
{
    if (outcome.streamLeftOpen)
        return "the media stream was left open";
    if (outcome.descriptorsAfter != outcome.descriptorsBefore)
        return "descriptors before " + std::to_string(outcome.descriptorsBefore) + ", after " +
               std::to_string(outcome.descriptorsAfter);
    int errors = 0;
    for (std::size_t i = 0; i < outcome.reports.size(); ++i) {
        const veltrane::Report& report = outcome.reports[i];
        ReportId id;
        if (!parseReport(report.text, id))
            return "report not in the one form: " + report.text;
        if (const std::string problem = checkText(report, id); !problem.empty())
            return problem;
        if (report.kind == veltrane::DialogType::Warning) {
            if (!table.warnings.count(id))
                return "warning " + describe(id) + " is not in the table";
            continue;
        }
        ++errors;
        if (!table.errors.count(id))
            return "error " + describe(id) + " is not in the table";
        if (i + 1 != outcome.reports.size())
            return "reports follow the stopping error " + describe(id);
    }
    if (outcome.loaded && errors != 0)
        return "loaded, yet an error was reported";
    if (!outcome.loaded && errors != 1)
        return "failed with " + std::to_string(errors) + " error reports (one expected)";
    return {};
}

} // namespace hardening
