#pragma once
// veltrane-ls: lists one image's catalogue as the window's table shows it, as text or JSON.
// Kept apart from main() so that tests can drive every piece of it.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogueRows.h"
#include "ReportUnitError.h"
#include "zxMedia.h"

namespace listing {

inline constexpr int ExitLoaded = 0;
inline constexpr int ExitLoadFailed = 1;
inline constexpr int ExitUsage = 2;

struct Options {
    bool json = false;
    bool hideErased = false;
    bool help = false;
    bool version = false;
    std::uint16_t sortType = catalogue::sfOriginalOrder;
    std::string path;
};

// Parses the arguments after the program name. False with a one-line problem for a usage error.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& problem);

// "name", "size:desc", "original" ... applied through SelectSortKey from catalogue order, so the
// word is the one the window would hold after the same choice. False for an unknown word.
bool parseSortWord(std::string_view text, std::uint16_t& sortType);

std::string usageText();
std::string versionText(); // "veltrane-ls " and the project version

// A minimal JSON writer: objects, arrays, strings, numbers and booleans, commas placed for you.
// Strings are taken as UTF-8; bytes that do not form UTF-8 become U+FFFD so the output stays valid.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(long long number);
    void value(int number) { value(static_cast<long long>(number)); }
    void value(unsigned number) { value(static_cast<long long>(number)); }
    void value(bool flag);
    const std::string& text() const { return m_out; }

    static std::string quote(std::string_view text);

private:
    void separate();
    std::string m_out;
    std::vector<bool> m_first; // one per open container: no element written yet
    bool m_afterKey = false;
};

// Lowercase hexadecimal of raw bytes, two digits a byte.
std::string hexBytes(std::string_view bytes);

// The table as text: captions, one line per row (erased disk rows marked "*"), aligned columns,
// and the catalogue summary. UTF-8.
std::string renderText(const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows);

// What is known about one run, for the JSON object.
struct Outcome {
    std::string path;         // as given
    bool formatKnown = false; // the extension named a format
    bool loaded = false;      // the medium's records are complete
    std::vector<veltrane::Report> reports;
};

std::string renderJson(const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows,
                       const Outcome& outcome);

// The whole program: returns its exit status; writes to out and err only.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace listing
