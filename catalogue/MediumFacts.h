#pragma once
// The facts of an open medium, without Qt: what the properties dialog shows about it and what the
// lister's JSON "medium" object holds, made in one list so that the two cannot drift apart. A new
// kind of medium adds its facts here, and both show them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zxMedia.h"

namespace catalogue {

// Where the properties dialog shows a fact.
enum class FactPlace : std::uint8_t {
    None, // nowhere: the JSON alone holds it
    Row,  // a row of the property list: its caption and its text
    // The fields of the disk page. A medium without a label or a diskette type has no fact for
    // them, and the dialog hides their fields; one without a comment says its format keeps none.
    DiskLabel,
    DosType,
    DisketteType,
    Comment,
    ReadOnlyBox, // the "Read only" box, ticked when the value is not 0
    // The fields of the tape page. The version and the archive fields show only on a tape that
    // has a version.
    TapeBlocks,
    TapeFiles,
    TzxVersion,
    ArchiveTitle,
    ArchivePublisher,
    ArchiveAuthors,
    ArchiveYear,
};

// A fact's value as the JSON holds it.
struct FactValue {
    enum class Type : std::uint8_t {
        Null,    // null
        Integer, // a number
        Text,    // a string; `text` is Windows-1252 display text
        Bytes,   // raw bytes, written as lowercase hexadecimal; `text` holds them
        IdTexts, // an array of {"id": number, "text": string}; `idTexts`, Windows-1252 texts
    };
    Type type = Type::Null;
    long long integer = 0;
    std::string text;
    std::vector<std::pair<std::uint8_t, std::string>> idTexts;
};

struct MediumFact {
    std::string_view key;     // the JSON member's name; empty for a fact that only the dialog shows
    std::string_view caption; // a row's caption; empty in the other places
    FactPlace place = FactPlace::None;
    std::string text; // what the dialog shows, UTF-8 (locale number texts are not Windows-1252)
    FactValue value;  // what the JSON holds
};

// The facts of the medium in the order of the JSON's members. The dialog lists its rows sorted by
// caption, so their order here is free. No facts for a medium of no kind.
std::vector<MediumFact> MediumFacts(const zxMedia::TVMediaInfo& info);

// The first fact shown in the place, or nullptr.
const MediumFact* FindFact(const std::vector<MediumFact>& facts, FactPlace place);

} // namespace catalogue
