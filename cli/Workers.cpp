// The listing read by workers. The walk hands out the entries in order, a worker takes the next
// one, lists it into its own two streams of pieces, and the calling thread writes the pieces of
// the oldest entry as they come and then those of the next: so the output is the one-thread
// listing's, byte for byte and in the same order on each stream and between them. What is held
// is bounded whatever the tree: the entries and their output live in a ring of 3N slots (N being
// read, the output of at most 2N more waiting), an entry that is not the next to be written holds
// at most kHeldBytes of output before its worker waits, and the images being read at once are
// weighed by their file sizes, so that big ones are not all read together.
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Collection.h"
#include "Utilities.h"

namespace listing {

namespace {

constexpr std::size_t kSlotsPerWorker = 3;
constexpr std::size_t kHeldBytes = 256 * 1024;
// The file bytes that the workers may be reading at once: a tape of tiny blocks holds about
// fifteen bytes of records for each of its bytes, so this keeps the records of the images in
// flight to some 256 MiB at worst. An image over it is read when no other is, or when it is the
// next to be written.
constexpr std::uintmax_t kBytesInFlight = 16 * 1024 * 1024;

enum class PieceKind : unsigned char {
    Out,     // bytes for standard output
    Err,     // bytes for standard error
    Listing, // a listing begins: the blank line before it, unless it is the first of the run
};

struct Piece {
    PieceKind kind;
    std::string bytes;
};

struct Slot {
    WalkEntry entry;
    std::vector<Piece> pieces; // made, not yet written
    std::size_t held = 0;      // their bytes
    bool done = false;
    Tally tally;
};

class ParallelRun {
public:
    ParallelRun(const Options& options, unsigned workers, bool heading)
        : m_options(options), m_workers(workers), m_heading(heading), m_slots(kSlotsPerWorker * workers)
    {
    }

    bool run(Tally& tally, ProgressLine& progress, Writer& out, Writer& err);

    // A worker's bytes of entry `sequence`; false once the run has stopped. A worker whose entry
    // is not the next to be written waits here while its entry holds kHeldBytes or more.
    bool append(std::size_t sequence, PieceKind kind, const char* data, std::size_t size);

private:
    // What a worker writes into: the pieces of one entry.
    class PieceSink : public ByteSink {
    public:
        PieceSink(ParallelRun& run, std::size_t sequence, PieceKind kind)
            : m_run(run), m_sequence(sequence), m_kind(kind)
        {
        }
        bool write(const char* data, std::size_t size) override { return m_run.append(m_sequence, m_kind, data, size); }
        std::string failureReason() const override { return "the listing was stopped"; }

    private:
        ParallelRun& m_run;
        std::size_t m_sequence;
        PieceKind m_kind;
    };

    // The blank line between listings is the writing thread's to decide: it alone knows whether
    // a listing came before.
    class PieceListings : public Listings {
    public:
        PieceListings(ParallelRun& run, std::size_t sequence) : m_run(run), m_sequence(sequence) {}
        void begin(Writer& out) override
        {
            out.flush();
            m_run.append(m_sequence, PieceKind::Listing, nullptr, 0);
        }

    private:
        ParallelRun& m_run;
        std::size_t m_sequence;
    };

    Slot& slot(std::size_t sequence) { return m_slots[sequence % m_slots.size()]; }
    void walk();
    void work();
    // Writes each entry's pieces as they come, the entries in order; false when out failed.
    bool writeInOrder(Tally& tally, ProgressLine& progress, Writer& out, Writer& err);
    void listOne(std::size_t sequence, const WalkEntry& entry);
    void stop(std::exception_ptr failure = nullptr);

    const Options& m_options;
    const unsigned m_workers;
    const bool m_heading;

    std::mutex m_mutex;
    std::condition_variable m_room;    // the walker waits for a free slot
    std::condition_variable m_work;    // workers wait for an entry
    std::condition_variable m_budget;  // workers wait for room among the bytes being read
    std::condition_variable m_output;  // the writing thread waits for the next entry's pieces
    std::condition_variable m_drained; // workers wait for their entry to be the next written
    std::vector<Slot> m_slots;
    std::size_t m_produced = 0; // entries the walk has handed out
    std::size_t m_taken = 0;    // entries taken by workers
    std::size_t m_written = 0;  // entries written whole: the next to write is this one
    std::uintmax_t m_inFlight = 0;
    bool m_walked = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    std::size_t m_passedOver = 0; // the walker's own, read after it has ended
};

void ParallelRun::stop(std::exception_ptr failure)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failure && !m_failure)
        m_failure = failure;
    m_stopped = true;
    m_room.notify_all();
    m_work.notify_all();
    m_budget.notify_all();
    m_output.notify_all();
    m_drained.notify_all();
}

bool ParallelRun::append(std::size_t sequence, PieceKind kind, const char* data, std::size_t size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Slot& entry = slot(sequence);
    if (kind != PieceKind::Listing && !entry.pieces.empty() && entry.pieces.back().kind == kind)
        entry.pieces.back().bytes.append(data, size);
    else
        entry.pieces.push_back(Piece{kind, data != nullptr ? std::string(data, size) : std::string()});
    entry.held += size;
    if (sequence == m_written)
        m_output.notify_one();
    m_drained.wait(lock, [&] { return m_stopped || sequence == m_written || entry.held < kHeldBytes; });
    return !m_stopped;
}

void ParallelRun::walk()
{
    try {
        walkPaths(
            m_options.paths, m_options.recursive,
            [this](WalkEntry&& entry) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_room.wait(lock, [this] { return m_stopped || m_produced < m_written + m_slots.size(); });
                if (m_stopped)
                    return false;
                slot(m_produced).entry = std::move(entry);
                ++m_produced;
                m_work.notify_one();
                return true;
            },
            m_passedOver);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_walked = true;
        m_work.notify_all();
        m_output.notify_all();
    } catch (...) {
        stop(std::current_exception());
    }
}

void ParallelRun::listOne(std::size_t sequence, const WalkEntry& entry)
{
    Tally tally;
    {
        PieceSink outSink(*this, sequence, PieceKind::Out);
        PieceSink errSink(*this, sequence, PieceKind::Err);
        Writer out(outSink);
        Writer err(errSink);
        PieceListings listings(*this, sequence);
        listEntry(m_options, entry, m_heading, listings, tally, out, err);
        // The lister flushes its output before every report and its reports at once, so what
        // is left is the output's.
        out.flush();
        err.flush();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Slot& done = slot(sequence);
    done.tally = tally;
    done.done = true;
    if (sequence == m_written)
        m_output.notify_one();
}

void ParallelRun::work()
{
    try {
        for (;;) {
            std::size_t sequence = 0;
            WalkEntry entry;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [this] { return m_stopped || m_taken < m_produced || m_walked; });
                if (m_stopped || m_taken == m_produced)
                    return;
                sequence = m_taken++;
                entry = slot(sequence).entry;
            }
            std::error_code error;
            const std::uintmax_t size =
                entry.kind == WalkEntry::Kind::Path ? std::filesystem::file_size(entry.path, error) : 0;
            const std::uintmax_t weight = error ? 0 : size;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The next entry to be written never waits: the run always moves on.
                m_budget.wait(lock, [&] {
                    return m_stopped || sequence == m_written || m_inFlight == 0 ||
                           m_inFlight + weight <= kBytesInFlight;
                });
                if (m_stopped)
                    return;
                m_inFlight += weight;
            }
            listOne(sequence, entry);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_inFlight -= weight;
            m_budget.notify_all();
        }
    } catch (...) {
        stop(std::current_exception());
    }
}

bool ParallelRun::run(Tally& tally, ProgressLine& progress, Writer& out, Writer& err)
{
    // QtCore builds the locale's data on first use; it is built here, before the workers share it.
    Utilities::PrepareForThreads();
    std::vector<std::thread> threads;
    threads.reserve(m_workers + 1);
    threads.emplace_back([this] { walk(); });
    for (unsigned i = 0; i < m_workers; ++i)
        threads.emplace_back([this] { work(); });

    bool written = true;
    try {
        written = writeInOrder(tally, progress, out, err);
    } catch (...) {
        stop(std::current_exception());
    }
    stop();
    for (std::thread& thread : threads)
        thread.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
    tally.passedOver += m_passedOver;
    return written;
}

bool ParallelRun::writeInOrder(Tally& tally, ProgressLine& progress, Writer& out, Writer& err)
{
    ListingsInOrder listings;
    for (;;) {
        std::vector<Piece> pieces;
        bool finished = false;
        Tally done;
        std::string path;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_output.wait(lock, [this] {
                return m_stopped || (m_walked && m_written == m_produced) ||
                       (m_written < m_produced && (!slot(m_written).pieces.empty() || slot(m_written).done));
            });
            if (m_stopped || m_written == m_produced)
                return true;
            Slot& next = slot(m_written);
            pieces.swap(next.pieces);
            next.held = 0;
            finished = next.done;
            if (finished) {
                done = next.tally;
                path = std::move(next.entry.path);
                next = Slot{};
                ++m_written;
                m_room.notify_one();
                m_budget.notify_all();
            }
            m_drained.notify_all();
        }
        for (const Piece& piece : pieces) {
            switch (piece.kind) {
            case PieceKind::Out:
                out.append(piece.bytes);
                break;
            case PieceKind::Err:
                out.flush();
                err.append(piece.bytes);
                err.flush();
                break;
            case PieceKind::Listing:
                listings.begin(out);
                break;
            }
        }
        if (finished) {
            tally.add(done);
            progress.update(tally.images + tally.members, path);
        }
        if (writeFailed(out, err))
            return false;
    }
    return true;
}

} // namespace

bool listInParallel(const Options& options, unsigned workers, bool heading, Tally& tally, ProgressLine& progress,
                    Writer& out, Writer& err)
{
    ParallelRun run(options, workers, heading);
    return run.run(tally, progress, out, err);
}

} // namespace listing
