#pragma once
// Loading an image file the way the window and the lister do, and judging the outcome against
// the message tables: a load either succeeds or stops with one error report that the table of
// its format names, and the stream and its descriptor are gone either way.
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ReportUnitError.h"
#include "zxMedia.h"

namespace hardening {

// A report's unit and message number, read back from its text ("Unit 'x' reports ... #012").
struct ReportId {
    std::string unit;
    int id = -1;
    bool operator<(const ReportId& other) const { return std::tie(unit, id) < std::tie(other.unit, other.id); }
    bool operator==(const ReportId& other) const { return unit == other.unit && id == other.id; }
};
bool parseReport(const std::string& text, ReportId& out);
std::string describe(const ReportId& id);

// The full text of a report whose cause has no parameter, from its unit's table.
std::string expectedReportText(const ReportId& id);

struct Outcome {
    bool loaded = false;
    bool streamLeftOpen = false;
    int descriptorsBefore = 0;
    int descriptorsAfter = 0;
    std::vector<veltrane::Report> reports;
    zxMedia::MediaState media; // what the load left
};

// Chooses the format from the path's extension, opens and loads it with a capturing sink, one
// step at a time as LoadImageFile does, so that the stream handed to the loader can be watched.
Outcome loadImage(const std::string& path);

// What a format may report: its stopping errors and its warnings.
struct MessageTable {
    std::set<ReportId> errors;
    std::set<ReportId> warnings;
};
const MessageTable& trdTable();
const MessageTable& fdiTable();
const MessageTable& tapeTable();
const MessageTable& sclTable();
const MessageTable& tzxTable();
const MessageTable& containerTable(); // TeleDisk, IMD and CPC DSK, with TR-DOS or +3 on them

// Empty when the outcome is sound for the table; otherwise what is wrong with it.
std::string judge(const Outcome& outcome, const MessageTable& table);

// The one error report of a failed load (unit empty when there is none or more than one).
ReportId stoppingError(const Outcome& outcome);

inline ReportId zx(int id) { return {"zxMedia", id}; }
inline ReportId stream(int id) { return {"FileStreaming", id}; }

} // namespace hardening
