#pragma once
// Taking records out of a loaded medium: which files a selection of rows makes in a form (raw,
// Hobeta, TAP) and under which host names, and the run that reads each record again from its
// image and hands its bytes to a target, one record at a time. A tape is read in one pass that
// reads only the blocks wanted, and no record's bytes are kept once it is written, so a tape of
// a million blocks costs the memory of its catalogue and no more. Failures are reported by the
// unit that meets them ("Extract" for its own), and the run goes on with the next record.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ExtractReports.h"
#include "Forms.h"
#include "HostNames.h"
#include "SafeWriter.h"
#include "zxMedia.h"

namespace extraction {

// ---- forms ----

enum class Form : std::uint8_t { Raw, Hobeta, Tap };

// "raw", "hobeta", "tap", as the lister spells them.
const char* FormWord(Form form);
bool ParseFormWord(std::string_view word, Form& form);
// "Raw bytes", "Hobeta (TR-DOS file)", "TAP (tape)", as the window shows them.
const char* FormTitle(Form form);

// The form a record is taken in unless another is asked for: a tape's blocks raw, a disk's files
// as Hobeta, so that each keeps what its medium knows of it.
Form DefaultForm(std::uint8_t mediaType);

// ---- what a selection makes ----

inline constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

// The records chosen, in catalogue order; `all` stands for every record of the medium.
struct Selection {
    bool all = false;
    std::vector<std::size_t> indices; // sorted, each once

    static Selection of(std::vector<std::size_t> indices); // sorts them and drops repeats
    static Selection everything();
};

enum class ItemKind : std::uint8_t {
    DiskFile,  // a file of a disk
    TapeBlock, // one tape block alone
    TapeFile,  // a header and the data block it announces, as one file
    NoBytes,   // a TZX block without tape data: nothing to write
};

// One file that the selection makes.
struct Item {
    ItemKind kind = ItemKind::NoBytes;
    std::size_t record = 0;        // the selected record it comes from (a tape file's first one selected)
    std::size_t header = kNoBlock; // a tape file's header block
    std::size_t block = kNoBlock;  // a tape block's, or a tape file's data block
    std::string name;              // the host name, UTF-8, unique among the selection's; empty for NoBytes
};

// The records of the medium: disk files or tape blocks.
std::size_t RecordCount(const zxMedia::MediaState& media);

// The record as its row shows it, UTF-8: `file 4 "code.C"`, `block 1 "demo"` with the name of the
// header that announces it, or `block 3` where the row has no name.
std::string RecordText(const zxMedia::MediaState& media, std::size_t index);

// The files a selection makes, one after another in catalogue order. Raw takes every record alone;
// Hobeta and TAP take a tape header and its data block as one file, once, whichever of them is
// selected. Indices past the catalogue are passed over (the lister refuses them first).
class Plan {
public:
    Plan(const zxMedia::MediaState& media, Selection selection, Form form);
    bool next(Item& item);
    Form form() const { return m_form; }

private:
    bool nextIndex(std::size_t& index);
    std::string nameFor(const Item& item);

    const zxMedia::MediaState& m_media;
    Selection m_selection;
    Form m_form;
    std::size_t m_position = 0;    // in the selection, or the next record when it is all
    std::size_t m_coveredUpTo = 0; // the blocks before this belong to a tape file already made
    NameRegistry m_names;
};

// ---- the run ----

// Where the files go: a folder, standard output, a counter in a benchmark.
class Target {
public:
    virtual ~Target() = default;
    // Whether the name is taken there (a window asks before it is replaced).
    virtual bool exists(const std::string& name) = 0;
    // False after a report.
    virtual bool write(const std::string& name, const Bytes& bytes, bool replace) = 0;
};

enum class Replace : std::uint8_t {
    Never,        // a name that is taken is an error
    Always,       // what is there is replaced
    KeepExisting, // what is there stays, and the record is passed over
};

enum class Outcome : std::uint8_t { Written, Kept, Failed, NoBytes };

struct RunOptions {
    Replace replace = Replace::Never;
    // Before a record is read: a caller that reports on it can say which record a report is of.
    std::function<void(const Item&)> starting;
    // After each file; false stops the run there.
    std::function<bool(const Item&, Outcome)> finished;
};

struct Tally {
    std::size_t written = 0;
    std::size_t kept = 0;
    std::size_t failed = 0;
    std::size_t noBytes = 0;
    bool stopped = false; // `finished` said stop, or the image could not be read further
};

// Makes every file of the plan and hands it to the target.
Tally Run(const zxMedia::MediaState& media, Plan& plan, Target& target, const RunOptions& options);

// A folder as the target of a run. With a name of its own, every file goes under that one name
// (the lister's -o FILE for one record).
class FolderTarget : public Target {
public:
    explicit FolderTarget(OutputFolder& folder, std::string name = {}) : m_folder(folder), m_name(std::move(name)) {}
    bool exists(const std::string& name) override { return m_folder.entry(nameOf(name)) != OutputFolder::Entry::None; }
    bool write(const std::string& name, const Bytes& bytes, bool replace) override
    {
        return m_folder.write(nameOf(name), bytes.data(), bytes.size(), replace);
    }
    // Where the file of that name goes, in host text.
    std::string pathOf(const std::string& name) const { return m_folder.pathOf(nameOf(name)); }

private:
    const std::string& nameOf(const std::string& name) const { return m_name.empty() ? name : m_name; }

    OutputFolder& m_folder;
    std::string m_name;
};

} // namespace extraction
