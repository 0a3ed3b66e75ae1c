#pragma once
// The lister's --extract and --extract-all: records of one image taken out as files, raw, as
// Hobeta or as TAP, into a folder, a file or standard output.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Extract.h"
#include "Output.h"

namespace listing {

struct Options;

struct ExtractOptions {
    bool indicesGiven = false; // --extract
    bool allGiven = false;     // --extract-all
    std::vector<std::size_t> indices;
    std::string folder; // --extract-all's
    std::optional<extraction::Form> form;
    std::optional<std::string> output; // -o: a file for one record, a folder for several, "-" for stdout
    bool force = false;

    bool requested() const { return indicesGiven || allGiven; }
};

// The option table's entries.
bool applyExtract(Options& options, std::string_view argument, std::string& problem);
bool applyExtractAll(Options& options, std::string_view argument, std::string& problem);
bool applyExtractForm(Options& options, std::string_view argument, std::string& problem);
bool applyExtractOutput(Options& options, std::string_view argument, std::string& problem);
bool applyExtractForce(Options& options, std::string_view argument, std::string& problem);

// What the extraction options cannot go with, as a usage problem; empty when they fit.
std::string extractionProblem(const Options& options);

// Takes the records out and returns the exit status: each file written is named on a line of out
// (unless out is the file), each failure is a report line on err. Bytes for standard output are
// refused, before anything is read, when out is a terminal.
int extractRecords(const Options& options, ByteSink& outSink, Writer& out, Writer& err);

} // namespace listing
