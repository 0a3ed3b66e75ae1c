/*
 * Loads one image with its reports captured, then checks the outcome against the set of messages
 * that the image's format may give. loadImage gathers the result, the reports and the descriptor
 * counts into an Outcome, and judge walks the reports in order, turning each text back into a unit
 * and number, comparing its wording with the unit's own table and looking the number up in a
 * MessageTable. The wording check first asks for an exact text and falls back to a pattern where
 * the cause carries a value. A verdict is a string, empty for a sound outcome, so the first
 * problem found is the one returned.
 */
#include "HardeningSupport.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>

#include "FileStreaming.h"
#include "TestSupport.h"
#include "zxMedia.h"

namespace hardening {

// Leaves `out` untouched when the text does not match, so a caller's default id of -1 and empty
// unit survive a failure.
bool parseReport(const std::string& text, ReportId& out)
{
    static const std::regex form(R"(^Unit '([A-Za-z_]+)' reports exception\. Message ID: #([0-9]{3})\r\rCauson: )");
    std::smatch match;
    if (!std::regex_search(text, match, form))
        return false;
    out.unit = match[1];
    // Exactly three digits were matched, so stoi can neither throw nor overflow; "012" gives 12.
    out.id = std::stoi(match[2]);
    return true;
}

std::string describe(const ReportId& id) { return id.unit + " #" + std::to_string(id.id); }

// An empty result means that no exact text can be given: an unknown unit, a number outside the
// table, or a cause that takes a value. checkText relies on this to turn to its patterns.
std::string expectedReportText(const ReportId& id)
{
    const veltrane::UnitReporter* reporter = nullptr;
    if (id.unit == zxMedia::UnitName)
        reporter = &zxMedia::Reporter;
    else if (id.unit == FileStreaming::UnitName)
        reporter = &FileStreaming::Reporter;
    // The range is checked before the cast to 16 bits, which would otherwise wrap: 65537 would
    // look up message 1, and the default -1 would become 65535.
    if (reporter == nullptr || id.id < 0 || id.id > 0xFFFF)
        return {};
    const veltrane::MessageCause* row = reporter->find(static_cast<std::uint16_t>(id.id));
    if (row == nullptr || row->embed != veltrane::Embed::None)
        return {};
    return veltrane::formatUnitReport(*reporter, static_cast<std::uint16_t>(id.id), {});
}

// A path with no known format opens nothing and reports nothing; judge then sees a failure with 0
// errors and rejects it.
Outcome loadImage(const std::string& path)
{
    Outcome outcome;
    veltrane::CapturingReportSink sink;
    {
        veltrane::ScopedReportSink guard(sink);
        outcome.descriptorsBefore = testsupport::openDescriptorCount();
        const zxMedia::ImageName image = zxMedia::ResolveImageName(path);
        FileStreaming::FileStreamRef stream;
        if (image.format != nullptr) {
            zxMedia::SetMediaFormat(outcome.media.MediaInfo, image.format->format);
            // The loader runs only if the open succeeded, so a failed open leaves its own report
            // as the stopping error.
            outcome.loaded =
                zxMedia::OpenMediaFile(image.path, outcome.media, stream) && zxMedia::LoadMedia(outcome.media, stream);
        }
        // Read before the reset below, which would hide a stream that the loader failed to close.
        outcome.streamLeftOpen = static_cast<bool>(stream);
        stream.reset(); // so that one fault does not spill into the next case
        outcome.descriptorsAfter = testsupport::openDescriptorCount();
    }
    outcome.reports = sink.reports;
    return outcome;
}

const MessageTable& trdTable()
{
    // The first set holds the errors that stop a load, the second the warnings it may go on after;
    // a number in the wrong set fails judge.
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
    // With no warnings listed, any warning from a tape fails judge.
    static const MessageTable table{{zx(19), stream(2), stream(4)}, {}};
    return table;
}

const MessageTable& sclTable()
{
    static const MessageTable table{{zx(31), zx(32), zx(33), zx(34), stream(2), stream(4)},
                                    {zx(35), zx(36), zx(37), zx(38)}};
    return table;
}

const MessageTable& containerTable()
{
    // A container's own causes, +3's, and the TRD's where a TR-DOS disk on it applies them.
    static const MessageTable table{
        {zx(5), zx(6), zx(51), zx(52), zx(53), zx(54), zx(55), zx(56), zx(57), zx(58), zx(61), stream(2), stream(4)},
        {zx(7), zx(12), zx(59), zx(60), zx(62), zx(63), zx(64)}};
    return table;
}

const MessageTable& tzxTable()
{
    static const MessageTable table{{zx(41), zx(42), zx(43), zx(44), stream(2), stream(4)}, {}};
    return table;
}

namespace {

// A report of a known cause must read exactly as its table says. Some causes carry a value from
// the image: the text around it is the table's, the value of the form given.
std::string checkText(const veltrane::Report& report, const ReportId& id)
{
    const std::string expected = expectedReportText(id);
    if (!expected.empty())
        return report.text == expected ? std::string() : "report text differs from the table: " + report.text;
    // Keyed by message number alone, each entry is a regular expression for the embedded value
    // only, not for the sentence around it.
    static const std::map<int, std::string> numbers = {
        {zxMedia::msgBadBlock, "Trk: [0-9]{3,}, Sec: [0-9]{3,}"},
        {zxMedia::msgNonTypicalCylinders, "[0-9]+"},
        {zxMedia::msgBadHeadCount, "[0-9]+"},
        {zxMedia::msgSclCountPastEnd, "[0-9]+"},
        {zxMedia::msgSclWrongSum, "stored 0x[0-9A-F]{8}, the bytes add up to 0x[0-9A-F]{8}"},
        {zxMedia::msgSclTooManyFiles, "[0-9]+"},
        {zxMedia::msgTzxBlockPastEnd, "ID 0x[0-9A-F]{2} at offset [0-9]+"},
        {zxMedia::msgTzxUnknownBlock, "ID 0x[0-9A-F]{2} at offset [0-9]+"},
        {zxMedia::msgContainerUnknown, "(no TeleDisk, IMD or CPC DSK signature|a squeezed image)"},
        {zxMedia::msgContainerTooLarge, "more than [0-9]+ bytes"},
        {zxMedia::msgContainerBadHeader, "((cylinders|heads): [0-9]+|(cylinder|head|sector size code|recording mode|"
                                         "sector record|track size) [0-9]+|a track of sectors: [0-9]+|[a-z ]+)"},
        {zxMedia::msgContainerUnreadable, "[A-Za-z .,:/-]+"},
        {zxMedia::msgContainerGeometry, "[0-9]+ cylinders, [0-9]+ heads, [0-9]+ sectors of [0-9]+ bytes"},
        {zxMedia::msgContainerNoSystem, "[0-9]+ sectors of [0-9]+ bytes a track"},
        {zxMedia::msgContainerSectorLost, "Trk: [0-9]{3,}, Sec: [0-9]{3,}"},
        {zxMedia::msgContainerDamage,
         "[0-9]+ sectors? missing, [0-9]+ bad(; the file is cut short after [0-9]+ whole tracks?)?"},
        {zxMedia::msgTeleDiskCrc, "[a-z0-9 ,]+"},
        {zxMedia::msgPlus3BadSpec, "[a-z0-9 ]+"},
        {zxMedia::msgPlus3PastDisk, "[^\r]+"},
        {zxMedia::msgPlus3HeaderSum, "[^\r]+"},
        {zxMedia::msgPlus3TooManyFiles, "[0-9]+"},
    };
    // The numbers belong to zxMedia, so another unit's report must not borrow a pattern from an
    // equal number.
    const auto number = id.unit == zxMedia::UnitName ? numbers.find(id.id) : numbers.end();
    if (number == numbers.end())
        return "report text differs from the table: " + report.text;
    // The form with a marker for the number, every other character taken literally.
    const std::string marker = "\x01";
    const std::string form = veltrane::formatUnitReport(zxMedia::Reporter, static_cast<std::uint16_t>(id.id), marker);
    std::string pattern;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form.compare(i, marker.size(), marker) == 0) {
            pattern += number->second;
            i += marker.size() - 1;
        } else {
            // Punctuation in the table's text would otherwise act as regex syntax: a plain "."
            // would accept any character, so it becomes "\.".
            if (std::strchr("^$\\.*+?()[]{}|/", form[i]) != nullptr)
                pattern += '\\';
            pattern += form[i];
        }
    }
    // The whole text must match, so anything added before or after the expected wording is a
    // difference too.
    if (!std::regex_match(report.text, std::regex(pattern)))
        return "report text differs from the table: " + report.text;
    return {};
}

} // namespace

// An error whose text cannot be parsed also gives an empty unit, since `found` then keeps its
// defaults.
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

// The stream and descriptors come first, so a leak is named even when the reports are wrong as
// well.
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
            // Warnings may come in any number and may repeat, but only ahead of an error.
            continue;
        }
        ++errors;
        if (!table.errors.count(id))
            return "error " + describe(id) + " is not in the table";
        // An error must be the last report: at index 0 of three, 1 differs from 3 and the outcome
        // is rejected.
        if (i + 1 != outcome.reports.size())
            return "reports follow the stopping error " + describe(id);
    }
    if (outcome.loaded && errors != 0)
        return "loaded, yet an error was reported";
    // An earlier error would have returned from the loop, so the count here is 0 or 1, and this
    // catches a load that failed without saying why.
    if (!outcome.loaded && errors != 1)
        return "failed with " + std::to_string(errors) + " error reports (one expected)";
    return {};
}

} // namespace hardening
