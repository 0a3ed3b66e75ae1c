#pragma once
// The lister over many images: the paths given, and with -r the folders walked, listed one after
// another by one thread, or read and formatted by workers and written in the same order, byte for
// byte as one thread writes them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Arguments.h"
#include "Listing.h"
#include "Output.h"
#include "Progress.h"
#include "TreeWalk.h"

namespace listing {

// Lists one entry of the walk: a path (listPath), or the one-line report of a folder that could
// not be read; counted into the tally.
void listEntry(const Options& options, const WalkEntry& entry, bool heading, Listings& listings, Tally& tally,
               Writer& out, Writer& err);

// The workers a listing is read by: --jobs, or by default the cores with -r and one without.
unsigned jobCount(const Options& options);

// The line that --summary writes at the end, without its line end: "veltrane-ls: read 12 images,
// 3 archives and 4 images in archives; 1 failed; 7 files passed over; 0 folders unreadable".
std::string summaryLine(const Tally& tally);

// Lists every path of the options and returns the exit status: 0 when every image was read
// whole, 1 when any was not (or failed --check), a folder could not be read, or out could not be
// written.
int listCollection(const Options& options, ByteSink& outSink, ByteSink& errSink);

// What a parallel run holds at most, whatever the tree.
struct ParallelLimits {
    // The entries of the walk handed out and not yet written: this many a worker, and more.
    std::size_t slotsPerWorker = 32;
    std::size_t extraSlots = 64;
    // The output of the entries done and waiting to be written, before the workers wait to take
    // more; and the output that one entry not the next to be written holds before its worker
    // waits for its turn (a long listing is then written as it is made).
    std::size_t backlogBytes = 8 * 1024 * 1024;
    std::size_t heldBytes = 256 * 1024;
    // The file bytes of the images being read at once: a tape of tiny blocks holds about fifteen
    // bytes of records for each of its bytes, so this keeps the records in flight to some 256 MiB
    // at worst. An image over it is read alone, or when it is the next to be written.
    std::uintmax_t bytesInFlight = 16 * 1024 * 1024;
};

// The same run by `workers` threads (at least 2): at most that many images read at once, and a
// bounded backlog of their output waiting to be written, however long the listing. Returns false
// when out could not be written (err has said so); the tally is that of what was written.
bool listInParallel(const Options& options, unsigned workers, bool heading, Tally& tally, ProgressLine& progress,
                    Writer& out, Writer& err, const ParallelLimits& limits = {});

} // namespace listing
