// The listing read by workers. The walk hands out the entries in order, a worker takes the next
// one, lists it into its own two streams of pieces, and the calling thread writes the pieces of
// the oldest entry as they come and then those of the next: so the output is the one-thread
// listing's, byte for byte and in the same order on each stream and between them. What is held
// is bounded whatever the tree (ParallelLimits): the entries and their output live in a ring of
// slots, the workers take no more while the output waiting comes to a backlog of bytes, an entry
// that is not the next to be written holds at most so many bytes of output before its worker
// waits, and the images being read at once are weighed by their file sizes, so that big ones are
// not all read together. An image takes some tens of microseconds, so the threads meet as seldom
// as they can: a worker takes a few entries at once and makes their output on its own, the walk
// hands out entries a batch at a time, and the writing thread is woken for a batch of entries
// done and takes them all at once.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Collection.h"
#include "Utilities.h"

namespace listing {

namespace {

constexpr std::size_t kWalkBatch = 16; // entries the walk hands out at once
constexpr std::size_t kWriteBatch = 8; // entries done in a row that wake the writing thread
constexpr std::size_t kTakeBatch = 4;  // entries a worker takes at once, while there are many

enum class PieceKind : unsigned char {
    Out,     // bytes for standard output
    Err,     // bytes for standard error
    Listing, // a listing begins: the blank line before it, unless it is the first of the run
};

struct Piece {
    PieceKind kind;
    std::string bytes;
};

// One entry's output as its worker makes it: kept by the worker, and handed over when the entry
// is done or holds too much to keep.
struct Pieces {
    std::vector<Piece> pieces;
    std::size_t held = 0; // their bytes

    void add(PieceKind kind, const char* data, std::size_t size)
    {
        if (kind != PieceKind::Listing && !pieces.empty() && pieces.back().kind == kind)
            pieces.back().bytes.append(data, size);
        else
            pieces.push_back(Piece{kind, data != nullptr ? std::string(data, size) : std::string()});
        held += size;
    }
    void moveInto(Pieces& other)
    {
        for (Piece& piece : pieces)
            other.pieces.push_back(std::move(piece));
        other.held += held;
        pieces.clear();
        held = 0;
    }
};

struct Slot {
    WalkEntry entry;
    Pieces output; // handed over, not yet written
    bool done = false;
    Tally tally;
};

class ParallelRun {
public:
    ParallelRun(const Options& options, unsigned workers, bool heading, const ParallelLimits& limits)
        : m_options(options), m_workers(workers), m_heading(heading), m_limits(limits),
          m_slots(limits.slotsPerWorker * std::size_t{workers} + limits.extraSlots)
    {
    }

    bool run(Tally& tally, ProgressLine& progress, Writer& out, Writer& err);

private:
    // One entry being listed by a worker: what its two writers and its listings write into.
    // A worker's, for one entry after another.
    class Job : public Listings {
    public:
        explicit Job(ParallelRun& run) : m_run(run), m_outSink(*this, PieceKind::Out), m_errSink(*this, PieceKind::Err)
        {
        }
        void start(std::size_t sequence) { m_sequence = sequence; }
        ByteSink& outSink() { return m_outSink; }
        ByteSink& errSink() { return m_errSink; }
        // The blank line between listings is the writing thread's to decide: it alone knows
        // whether a listing came before.
        void begin(Writer& out) override
        {
            out.flush();
            add(PieceKind::Listing, nullptr, 0);
        }
        // False once the run has stopped.
        bool add(PieceKind kind, const char* data, std::size_t size)
        {
            m_pieces.add(kind, data, size);
            return m_pieces.held < m_run.m_limits.heldBytes || m_run.handOver(*this);
        }
        // The entry is listed: kept with the others of its batch until they are handed over.
        void finish(const Tally& tally)
        {
            m_finished.push_back(Finished{m_sequence, std::move(m_pieces), tally});
            m_pieces = Pieces{};
        }

        struct Finished {
            std::size_t sequence;
            Pieces pieces;
            Tally tally;
        };
        std::size_t sequence() const { return m_sequence; }
        Pieces& pieces() { return m_pieces; }
        std::vector<Finished>& finished() { return m_finished; }

    private:
        class Sink : public ByteSink {
        public:
            Sink(Job& job, PieceKind kind) : m_job(job), m_kind(kind) {}
            bool write(const char* data, std::size_t size) override { return m_job.add(m_kind, data, size); }
            std::string failureReason() const override { return "the listing was stopped"; }

        private:
            Job& m_job;
            PieceKind m_kind;
        };

        ParallelRun& m_run;
        std::size_t m_sequence = 0;
        Sink m_outSink;
        Sink m_errSink;
        Pieces m_pieces;
        std::vector<Finished> m_finished;
    };

    Slot& slot(std::size_t sequence) { return m_slots[sequence % m_slots.size()]; }
    void walk();
    bool handOut(std::deque<WalkEntry>& batch, bool all);
    void work();
    // Counts the entry's file bytes among those being read, waiting while they do not fit (after
    // handing over what the job has finished, which the run may wait for); false once stopped.
    bool reserve(Job& job, std::uintmax_t weight);
    void release(std::uintmax_t weight);
    // Hands the entries the job has finished over, done; under the lock.
    void publish(Job& job);
    // Hands the pieces of the job's entry, which hold the most an entry may, over (and its finished entries),
    // and waits while the entry is not the next to be written and what it handed over is not
    // written; false once the run has stopped.
    bool handOver(Job& job);
    // Whether an entry just done should wake the writing thread; under the lock.
    bool writerWanted();
    // Writes each entry's pieces as they come, the entries in order; false when out failed.
    bool writeInOrder(Tally& tally, ProgressLine& progress, Writer& out, Writer& err);
    void stop(std::exception_ptr failure = nullptr);

    const Options& m_options;
    const unsigned m_workers;
    const bool m_heading;
    const ParallelLimits m_limits;

    std::mutex m_mutex;
    std::condition_variable m_room;    // the walker waits for free slots
    std::condition_variable m_work;    // workers wait for an entry
    std::condition_variable m_budget;  // workers wait for room among the bytes being read
    std::condition_variable m_output;  // the writing thread waits for the next entry's pieces
    std::condition_variable m_drained; // workers wait for their entry to be the next written
    std::vector<Slot> m_slots;
    std::size_t m_produced = 0;     // entries the walk has handed out
    std::size_t m_taken = 0;        // entries taken by workers
    std::size_t m_written = 0;      // entries written whole: the next to write is this one
    std::size_t m_roomWanted = 0;   // the free slots the walk waits for; 0 while it does not wait
    std::size_t m_drainWaiters = 0; // workers whose entry holds too much to go on
    std::size_t m_backlog = 0;      // the bytes of the output handed over and not yet written
    bool m_walked = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    std::size_t m_passedOver = 0; // the walker's own, read after it has ended
    // The file bytes being read, and the workers waiting for room among them: a worker adds its
    // image's bytes without the lock where they fit.
    std::atomic<std::uintmax_t> m_inFlight{0};
    std::atomic<unsigned> m_budgetWaiters{0};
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

bool ParallelRun::handOut(std::deque<WalkEntry>& batch, bool all)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!batch.empty()) {
        // The walk waits for room for its whole batch, so that it is woken once a batch.
        m_roomWanted = std::min(batch.size(), m_slots.size());
        if (writerWanted())
            m_output.notify_one();
        m_room.wait(lock, [this] { return m_stopped || m_written + m_slots.size() - m_produced >= m_roomWanted; });
        m_roomWanted = 0;
        if (m_stopped)
            return false;
        while (!batch.empty() && m_produced < m_written + m_slots.size()) {
            slot(m_produced++).entry = std::move(batch.front());
            batch.pop_front();
        }
        m_work.notify_all();
        if (!all)
            break;
    }
    return true;
}

void ParallelRun::walk()
{
    try {
        std::deque<WalkEntry> batch;
        walkPaths(
            m_options.paths, m_options.recursive,
            [this, &batch](WalkEntry&& entry) {
                batch.push_back(std::move(entry));
                return batch.size() < kWalkBatch || handOut(batch, false);
            },
            m_passedOver);
        handOut(batch, true);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_walked = true;
        m_work.notify_all();
        m_output.notify_all();
    } catch (...) {
        stop(std::current_exception());
    }
}

bool ParallelRun::reserve(Job& job, std::uintmax_t weight)
{
    std::uintmax_t now = m_inFlight.load();
    while (now == 0 || now + weight <= m_limits.bytesInFlight) {
        if (m_inFlight.compare_exchange_weak(now, now + weight))
            return true;
    }
    const std::size_t sequence = job.sequence();
    std::unique_lock<std::mutex> lock(m_mutex);
    publish(job);
    ++m_budgetWaiters;
    // The next entry to be written never waits: the run always moves on.
    m_budget.wait(lock, [&] {
        const std::uintmax_t held = m_inFlight.load();
        return m_stopped || sequence == m_written || held == 0 || held + weight <= m_limits.bytesInFlight;
    });
    --m_budgetWaiters;
    m_inFlight += weight;
    return !m_stopped;
}

void ParallelRun::release(std::uintmax_t weight)
{
    m_inFlight -= weight;
    if (m_budgetWaiters.load() > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_budget.notify_all();
    }
}

void ParallelRun::publish(Job& job)
{
    if (job.finished().empty())
        return;
    for (Job::Finished& finished : job.finished()) {
        Slot& done = slot(finished.sequence);
        m_backlog += finished.pieces.held;
        finished.pieces.moveInto(done.output);
        done.tally = finished.tally;
        done.done = true;
    }
    job.finished().clear();
    if (writerWanted())
        m_output.notify_one();
}

bool ParallelRun::handOver(Job& job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    publish(job);
    const std::size_t sequence = job.sequence();
    Slot& entry = slot(sequence);
    m_backlog += job.pieces().held;
    job.pieces().moveInto(entry.output);
    ++m_drainWaiters;
    m_output.notify_one();
    m_drained.wait(lock, [&] { return m_stopped || sequence == m_written || entry.output.held < m_limits.heldBytes; });
    --m_drainWaiters;
    return !m_stopped;
}

bool ParallelRun::writerWanted()
{
    // The writing thread is woken for a batch of entries, not for each: when enough are done in
    // a row from the next one on, or when waiting would hold the run up (the walk has ended, or
    // the walk or the workers wait for the writing to go on).
    std::size_t done = 0;
    while (m_written + done < m_produced && slot(m_written + done).done && done < kWriteBatch)
        ++done;
    if (done == 0)
        return false;
    return done == kWriteBatch || m_walked || m_roomWanted != 0 || m_drainWaiters != 0 ||
           m_backlog >= m_limits.backlogBytes;
}

void ParallelRun::work()
{
    try {
        Job job(*this);
        Writer out(job.outSink());
        Writer err(job.errSink());
        std::vector<std::pair<std::size_t, WalkEntry>> taken;
        for (;;) {
            taken.clear();
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                publish(job);
                m_work.wait(lock, [this] {
                    return m_stopped || (m_taken < m_produced && m_backlog < m_limits.backlogBytes) || m_walked;
                });
                if (m_stopped || m_taken == m_produced)
                    return;
                // A few entries at once while many wait, one at a time towards the end.
                const std::size_t share = (m_produced - m_taken) / m_workers;
                const std::size_t count = std::max<std::size_t>(1, std::min(kTakeBatch, share));
                for (std::size_t i = 0; i < count; ++i, ++m_taken)
                    taken.emplace_back(m_taken, slot(m_taken).entry);
            }
            for (const auto& [sequence, entry] : taken) {
                std::error_code error;
                const std::uintmax_t size =
                    entry.kind == WalkEntry::Kind::Path ? std::filesystem::file_size(entry.path, error) : 0;
                const std::uintmax_t weight = error ? 0 : size;
                job.start(sequence);
                if (!reserve(job, weight))
                    return;
                Tally tally;
                listEntry(m_options, entry, m_heading, job, tally, out, err);
                // The lister flushes its output before every report and its reports at once, so
                // what is left is the output's.
                out.flush();
                err.flush();
                job.finish(tally);
                release(weight);
                // Handed over at once: the next entry to write may be this one.
                std::lock_guard<std::mutex> lock(m_mutex);
                publish(job);
            }
        }
    } catch (...) {
        stop(std::current_exception());
    }
}

bool ParallelRun::run(Tally& tally, ProgressLine& progress, Writer& out, Writer& err)
{
    // QtCore builds the locale's data on first use; it is built here, before the workers share it.
    Utilities::PrepareForThreads();
#if defined(__GLIBC__)
    // Each image's buffers are freed as the next one's are made. With threads, glibc's arenas
    // would give that memory back to the system after every image and take it again, a page
    // fault for each page and a flush of every core's address cache for each return: more time
    // than the images take. A few MiB an arena are kept instead.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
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
    struct Taken {
        std::vector<Piece> pieces;
        bool done = false;
        Tally tally;
        std::string path;
    };
    std::vector<Taken> taken;
    for (;;) {
        taken.clear();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_output.wait(lock, [this] {
                return m_stopped || (m_walked && m_written == m_produced) ||
                       (m_written < m_produced && (!slot(m_written).output.pieces.empty() || slot(m_written).done));
            });
            if (m_stopped || m_written == m_produced)
                return true;
            // The next entry's pieces so far, and every entry after it that is done as well.
            const std::size_t before = m_written;
            while (m_written < m_produced) {
                Slot& next = slot(m_written);
                if (next.output.pieces.empty() && !next.done)
                    break;
                Taken piece;
                m_backlog -= next.output.held;
                piece.pieces = std::move(next.output.pieces);
                piece.done = next.done;
                next.output = Pieces{};
                if (!piece.done) {
                    taken.push_back(std::move(piece));
                    break;
                }
                piece.tally = next.tally;
                piece.path = std::move(next.entry.path);
                next = Slot{};
                ++m_written;
                taken.push_back(std::move(piece));
            }
            if (m_backlog < m_limits.backlogBytes && m_taken < m_produced)
                m_work.notify_all();
            if (m_written != before) {
                if (m_roomWanted != 0 && m_written + m_slots.size() - m_produced >= m_roomWanted)
                    m_room.notify_one();
                if (m_budgetWaiters.load() > 0)
                    m_budget.notify_all();
            }
            m_drained.notify_all();
        }
        for (const Taken& entry : taken) {
            for (const Piece& piece : entry.pieces) {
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
            if (entry.done) {
                tally.add(entry.tally);
                progress.update(tally.images + tally.members, entry.path);
            }
        }
        if (writeFailed(out, err))
            return false;
    }
}

} // namespace

bool listInParallel(const Options& options, unsigned workers, bool heading, Tally& tally, ProgressLine& progress,
                    Writer& out, Writer& err, const ParallelLimits& limits)
{
    ParallelRun run(options, workers, heading, limits);
    return run.run(tally, progress, out, err);
}

} // namespace listing
