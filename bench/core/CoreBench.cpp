// Core speed: loading tapes of 1,000 to 1,000,000 blocks (TAP, and TZX beside it) and a full disk, against a bare loop
// that only reads the file and walks its length words; memory held per tape block; filling the
// table's rows and sorting them by name.
//
// Goals: the tape loader within 3x of the bare loop ("x_bare_loop" counter), and at most 64 bytes
// per block held beyond the file's size ("bytes_beyond_file_per_block").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>

#include "CatalogueRows.h"
#include "ReportUnitError.h"
#include "TapeGenerator.h"
#include "zxMedia.h"

namespace {

// The generated files, written once into a temporary folder that goes at exit.
class Files {
public:
    static Files& instance()
    {
        static Files files;
        return files;
    }
    const std::string& tape(std::size_t blocks) { return generated(m_tapes, blocks, ".tap", benchgen::makeTape); }
    const std::string& tzx(std::size_t blocks) { return generated(m_tzxs, blocks, ".tzx", benchgen::makeTzx); }
    const std::string& disk()
    {
        if (m_disk.empty())
            m_disk = m_folder.write("full.trd", benchgen::makeFullDisk());
        return m_disk;
    }

private:
    Files() = default;
    using Written = std::map<std::size_t, std::string>;
    // The tape of that many blocks, made and written the first time it is asked for.
    const std::string& generated(Written& written, std::size_t blocks, const char* extension,
                                 benchgen::Bytes (*make)(std::size_t))
    {
        auto found = written.find(blocks);
        if (found != written.end())
            return found->second;
        return written.emplace(blocks, m_folder.write("tape" + std::to_string(blocks) + extension, make(blocks)))
            .first->second;
    }
    imagebuilders::TempDir m_folder;
    Written m_tapes;
    Written m_tzxs;
    std::string m_disk;
};

bool load(const std::string& path, zxMedia::MediaState& media)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    return zxMedia::LoadImageFile(path, media) == zxMedia::LoadResult::Loaded;
}

// The benchmark's loop: one load of the file an iteration, its seconds summed into `seconds`. Each
// load starts from nothing, as the lister's one load does: the blocks of the last iteration would
// otherwise lend it their capacity. False, the benchmark skipped with `failure`, when a load fails.
bool timeFreshLoads(benchmark::State& state, const std::string& path, zxMedia::MediaState& media, const char* failure,
                    double& seconds)
{
    for (auto _ : state) {
        state.PauseTiming();
        media.reset();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = load(path, media);
        const auto stop = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError(failure);
            return false;
        }
        seconds += std::chrono::duration<double>(stop - start).count();
    }
    return true;
}

// Bytes that TapeBlocks holds: its whole capacity (the names are kept in place).
std::size_t heldByTapeBlocks(const zxMedia::MediaState& media)
{
    return media.TapeBlocks.capacity() * sizeof(zxMedia::TTape_BlockDescriptor);
}

// Bytes the allocator has handed out and not had back, mapped chunks included.
double heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Best of a few bare walks, in seconds.
double bareLoopSeconds(const std::string& path)
{
    static std::map<std::string, double> cache;
    auto found = cache.find(path);
    if (found != cache.end())
        return found->second;
    benchgen::Bytes buffer;
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        buffer = benchgen::Bytes(); // a fresh buffer each time, as a fresh process would have
        const auto start = std::chrono::steady_clock::now();
        const long long blocks = benchgen::walkLengthWords(path, buffer);
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(blocks);
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return cache.emplace(path, best).first->second;
}

void BM_BareLoop(benchmark::State& state)
{
    const std::string& path = Files::instance().tape(static_cast<std::size_t>(state.range(0)));
    benchgen::Bytes buffer;
    long long blocks = 0;
    for (auto _ : state) {
        buffer = benchgen::Bytes();
        blocks = benchgen::walkLengthWords(path, buffer);
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.SetItemsProcessed(state.iterations() * blocks);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_BareLoop)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadTape(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::string& path = Files::instance().tape(count);
    const double bare = bareLoopSeconds(path);
    const auto fileSize = static_cast<double>(std::filesystem::file_size(path));

    zxMedia::MediaState media;
    const double heapBefore = heapInUse();
    double total = 0;
    if (!timeFreshLoads(state, path, media, "the generated tape did not load", total))
        return;
    const double heapAfter = heapInUse();
    const auto blocks = static_cast<double>(media.TapeBlocks.size());
    const auto held = static_cast<double>(heldByTapeBlocks(media));
    state.counters["blocks"] = blocks;
    state.counters["x_bare_loop"] = total / static_cast<double>(state.iterations()) / bare;
    state.counters["held_bytes_per_block"] = held / blocks;
    state.counters["bytes_beyond_file_per_block"] = (held - fileSize) / blocks;
    // The allocator's view of the same: what the loaded tape keeps on the heap, per block.
    state.counters["heap_bytes_per_block"] = (heapAfter - heapBefore) / blocks;
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(blocks));
}
BENCHMARK(BM_LoadTape)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same blocks as a TZX, with a text block after every thousand: its time against the TAP's
// ("x_tap_load"), and the bytes held per block, the named blocks' texts included.
void BM_LoadTzx(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::string& path = Files::instance().tzx(count);
    zxMedia::MediaState tap;
    double tapSeconds = 1e9;
    for (int i = 0; i < 3; ++i) {
        tap.reset();
        const auto start = std::chrono::steady_clock::now();
        load(Files::instance().tape(count), tap);
        tapSeconds =
            std::min(tapSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    zxMedia::MediaState media;
    double total = 0;
    if (!timeFreshLoads(state, path, media, "the generated TZX did not load", total))
        return;
    const auto blocks = static_cast<double>(media.TapeBlocks.size());
    double held = static_cast<double>(heldByTapeBlocks(media));
    held += static_cast<double>(media.TzxBlockTexts.heldBytes());
    state.counters["blocks"] = blocks;
    state.counters["x_tap_load"] = total / static_cast<double>(state.iterations()) / tapSeconds;
    state.counters["held_bytes_per_block"] = held / blocks;
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(blocks));
}
BENCHMARK(BM_LoadTzx)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadFullDisk(benchmark::State& state)
{
    const std::string& path = Files::instance().disk();
    zxMedia::MediaState media;
    for (auto _ : state) {
        if (!load(path, media)) {
            state.SkipWithError("the generated disk did not load");
            return;
        }
    }
    state.counters["files"] = static_cast<double>(media.DiskCatalogue.size());
}
BENCHMARK(BM_LoadFullDisk)->Unit(benchmark::kMicrosecond);

// Rows of the loaded medium: range 0 is the tape's block count, or 0 for the full disk.
void loadForRows(benchmark::State& state, zxMedia::MediaState& media)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    if (!load(count == 0 ? Files::instance().disk() : Files::instance().tape(count), media))
        state.SkipWithError("the generated medium did not load");
}

void BM_FillRows(benchmark::State& state)
{
    zxMedia::MediaState media;
    loadForRows(state, media);
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<catalogue::CatalogueRow> filled = catalogue::FillRows(media, true);
        rows = filled.size();
        benchmark::DoNotOptimize(filled.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(rows));
}
BENCHMARK(BM_FillRows)->Arg(0)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every cell text of every row, as the lister prints them.
void BM_CellTexts(benchmark::State& state)
{
    zxMedia::MediaState media;
    loadForRows(state, media);
    const std::vector<catalogue::CatalogueRow> rows = catalogue::FillRows(media, true);
    for (auto _ : state) {
        std::size_t length = 0;
        for (const catalogue::CatalogueRow& row : rows)
            for (int column = 0; column < catalogue::ColumnCount; ++column)
                length += catalogue::CellText(media, row, column).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(rows.size()));
}
BENCHMARK(BM_CellTexts)->Arg(0)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SortRowsByName(benchmark::State& state)
{
    zxMedia::MediaState media;
    loadForRows(state, media);
    const std::vector<catalogue::CatalogueRow> filled = catalogue::FillRows(media, true);
    std::vector<catalogue::CatalogueRow> rows;
    for (auto _ : state) {
        state.PauseTiming();
        rows = filled;
        state.ResumeTiming();
        catalogue::SortRows(media, catalogue::sfByName, rows);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(rows.size()));
}
BENCHMARK(BM_SortRowsByName)->Arg(0)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
