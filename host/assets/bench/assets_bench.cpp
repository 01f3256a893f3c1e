// Lookup time over all keys of the embedded table, and decompression throughput of its largest
// asset next to the brotli command-line tool decompressing the same stream. For serving it: the
// reply made by decompressing into a string and copying that into the reply's buffer, by
// decompressing straight into the reply's buffer, and by copying bytes stored uncompressed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corvexa/assets/decompress.hpp"
#include "corvexa/assets/embedded_table.hpp"
#include "corvexa/assets/table.hpp"
#include "run_program.hpp"

namespace {

using corvexa::assets::Asset;
using corvexa::assets::embedded_table;

// The tool is looked for only at this fixed path; run_tool skips its benchmarks when it is absent.
const std::filesystem::path brotli_tool = "/usr/bin/brotli";

// The asset with the greatest original_size, the first one max_element meets on ties; main refuses
// an empty table, so the dereference always has an element.
const Asset& largest_asset() {
    const auto assets = embedded_table().assets;
    return *std::ranges::max_element(assets, {}, &Asset::original_size);
}

// A stream written to a temporary file for the tool, removed at exit.
class StreamFile {
  public:
    // The process id keeps concurrent bench runs from sharing a file, and the name tells the
    // streams of one run apart.
    StreamFile(const std::string& name, const std::string& bytes)
        : path_(std::filesystem::temp_directory_path() /
                ("corvexa_assets_bench_" + std::to_string(::getpid()) + "_" + name + ".br")) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the tool reads it.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    // A copy or a move would leave two owners removing the same file, so all four are deleted.
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    StreamFile(StreamFile&&) = delete;
    StreamFile& operator=(StreamFile&&) = delete;
    ~StreamFile() {
        // Removal errors are swallowed, since a destructor must not throw.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Cycles through every path in table order, so each lookup hits and the time per item is one find
// averaged over all keys.
void BM_FindAllKeysRoundRobin(benchmark::State& state) {
    const auto& table = embedded_table();
    std::vector<std::string> keys;
    for (const Asset& asset : table.assets) {
        keys.emplace_back(asset.path);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(corvexa::assets::find(table, keys[next]));
        // Wraps to zero after the last key instead of taking a modulus.
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    // One item per iteration, so items per second reads as lookups per second.
    state.SetItemsProcessed(state.iterations());
    state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_FindAllKeysRoundRobin);

// Measures decompress() alone, including the fresh string it allocates each iteration.
void BM_DecompressLargest(benchmark::State& state) {
    const Asset& asset = largest_asset();
    for (auto _ : state) {
        auto original = corvexa::assets::decompress(asset);
        benchmark::DoNotOptimize(original);
    }
    // Throughput counts original bytes, not stream bytes, here and in every reply benchmark.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(asset.original_size));
    state.SetLabel(std::string(asset.path));
}
BENCHMARK(BM_DecompressLargest)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each reply gets a fresh buffer, as the host's replies do.
void BM_ReplyLargestDecompressThenCopy(benchmark::State& state) {
    const Asset& asset = largest_asset();
    for (auto _ : state) {
        auto original = corvexa::assets::decompress(asset);
        // make_unique_for_overwrite leaves the buffer uninitialized, like the host's
        // Qt::Uninitialized buffer, so only the copy writes it.
        auto reply = std::make_unique_for_overwrite<char[]>(asset.original_size);
        std::copy(original->begin(), original->end(), reply.get());
        benchmark::DoNotOptimize(reply.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(asset.original_size));
}
BENCHMARK(BM_ReplyLargestDecompressThenCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

// The host's pattern: one allocation and one decompression straight into it, with no second copy.
void BM_ReplyLargestDecompressInto(benchmark::State& state) {
    const Asset& asset = largest_asset();
    for (auto _ : state) {
        auto reply = std::make_unique_for_overwrite<char[]>(asset.original_size);
        const bool done = corvexa::assets::decompress_into(
            asset, std::span<char>(reply.get(), asset.original_size));
        // Both the result and the buffer go through DoNotOptimize so the decompression cannot be
        // dropped as dead code.
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(reply.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(asset.original_size));
}
BENCHMARK(BM_ReplyLargestDecompressInto)->UseRealTime()->Unit(benchmark::kMillisecond);

// What a table of uncompressed files would cost per reply.
void BM_ReplyLargestStoredUncompressed(benchmark::State& state) {
    const Asset& asset = largest_asset();
    // Decompressed once outside the timed loop, so only allocation and copy are measured.
    const std::string original = *corvexa::assets::decompress(asset);
    for (auto _ : state) {
        auto reply = std::make_unique_for_overwrite<char[]>(original.size());
        std::copy(original.begin(), original.end(), reply.get());
        benchmark::DoNotOptimize(reply.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(asset.original_size));
}
BENCHMARK(BM_ReplyLargestStoredUncompressed)->UseRealTime()->Unit(benchmark::kMillisecond);

// Shared body of the tool benchmarks: writes the stream to a file once, then runs brotli -d -c on
// it per iteration; original_size only sets the byte rate.
void run_tool(benchmark::State& state, const std::string& file_name, const std::string& stream,
              std::size_t original_size) {
    if (!std::filesystem::exists(brotli_tool)) {
        state.SkipWithError("no /usr/bin/brotli");
        return;
    }
    // The file lives for the whole loop and is removed when run_tool returns.
    const StreamFile file(file_name, stream);
    for (auto _ : state) {
        // -c sends the decompressed bytes to standard output instead of to a file.
        if (corvexa::assets::test::run_program(brotli_tool, {"-d", "-c", file.path().string()}) !=
            0) {
            state.SkipWithError("brotli -d failed");
            // Stops at the first failure; the run is then reported as an error, and ReportRuns
            // leaves it out of the comparison.
            break;
        }
    }
    // With an original_size of zero the byte rate is zero, and only the time matters.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(original_size));
}

// Process start-up and file handling included: what a build step or script pays per file.
void BM_BrotliToolDecompressLargest(benchmark::State& state) {
    const Asset& asset = largest_asset();
    run_tool(state, "largest", std::string(asset.compressed.begin(), asset.compressed.end()),
             asset.original_size);
}
BENCHMARK(BM_BrotliToolDecompressLargest)->UseRealTime()->Unit(benchmark::kMillisecond);

// The tool on the stream of an empty file: its start-up cost alone.
void BM_BrotliToolStartUp(benchmark::State& state) {
    // print_comparison subtracts this run's time from the largest-asset run to estimate the tool's
    // net rate.
    run_tool(state, "empty", std::string(1, '\x06'), 0);
}
BENCHMARK(BM_BrotliToolStartUp)->UseRealTime()->Unit(benchmark::kMillisecond);

// Console output plus a closing comparison of the decompression figures.
class ComparingReporter : public benchmark::ConsoleReporter {
  public:
    // Each batch is printed first, then recorded: plain iteration runs per benchmark, or the
    // median aggregate when repetitions produce one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Adjusted real time is per iteration in run.time_unit; dividing by that unit's
            // multiplier gives seconds, e.g. 12.5 in milliseconds gives 12.5 / 1e3 = 0.0125.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                // Keyed by function name alone, so every run of one function collects into one
                // list.
                seconds_per_iteration_[run.run_name.function_name].push_back(seconds);
            } else if (run.aggregate_name == "median") {
                median_seconds_[run.run_name.function_name] = seconds;
            }
        }
    }

    // Median over the repetitions (--benchmark_repetitions) of one benchmark.
    [[nodiscard]] std::optional<double> seconds(const std::string& name) const {
        // A median aggregate from the library takes precedence over the iterations collected here.
        if (const auto median = median_seconds_.find(name); median != median_seconds_.end()) {
            return median->second;
        }
        const auto found = seconds_per_iteration_.find(name);
        if (found == seconds_per_iteration_.end() || found->second.empty()) {
            return std::nullopt;
        }
        // Copied because nth_element reorders and this method is const.
        std::vector<double> values = found->second;
        // The upper middle for even counts: of four values, index 2 after nth_element.
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::ranges::nth_element(values, middle);
        return *middle;
    }

    void print_comparison() const {
        const auto ours = seconds("BM_DecompressLargest");
        const auto tool = seconds("BM_BrotliToolDecompressLargest");
        const auto start_up = seconds("BM_BrotliToolStartUp");
        // Nothing is printed unless both decompression figures exist, e.g. when the tool is
        // missing or filtered out.
        if (!ours || !tool) {
            return;
        }
        const Asset& asset = largest_asset();
        // Decimal megabytes of original bytes, so the rates read as MB/s.
        const double megabytes = static_cast<double>(asset.original_size) / 1e6;
        const double ours_rate = megabytes / *ours;
        const double tool_rate = megabytes / *tool;
        std::cout << std::fixed << std::setprecision(1) << "\nlargest asset " << asset.path << ": "
                  << asset.original_size << " bytes, stream " << asset.compressed.size()
                  << " bytes\n"
                  << "decompress (ours):        " << std::setw(10) << ours_rate << " MB/s  "
                  << std::setw(8) << std::setprecision(3) << *ours * 1e3 << " ms\n"
                  << std::setprecision(1) << "brotli -d -c (tool):      " << std::setw(10)
                  << tool_rate << " MB/s  " << std::setw(8) << std::setprecision(3) << *tool * 1e3
                  << " ms\n"
                  << std::setprecision(2) << "ratio ours/tool:          " << std::setw(10)
                  << ours_rate / tool_rate << '\n';
        const auto copied = seconds("BM_ReplyLargestDecompressThenCopy");
        const auto into = seconds("BM_ReplyLargestDecompressInto");
        const auto stored = seconds("BM_ReplyLargestStoredUncompressed");
        // The reply figures are printed as ratios to decompress plus copy, and only when all three
        // ran.
        if (copied && into && stored) {
            std::cout << std::setprecision(3) << "reply, decompress + copy: " << std::setw(10)
                      << *copied * 1e3 << " ms\n"
                      << "reply, decompress into:   " << std::setw(10) << *into * 1e3 << " ms  ("
                      << std::setprecision(2) << *into / *copied << "x of decompress + copy)\n"
                      << std::setprecision(3) << "reply, stored plain:      " << std::setw(10)
                      << *stored * 1e3 << " ms  (" << std::setprecision(2) << *stored / *copied
                      << "x of decompress + copy)\n";
        }
        // Shown only when start-up is known and shorter than the full run, which keeps the divisor
        // positive.
        if (start_up && *tool > *start_up) {
            // E.g. 3.0 MB in 40 ms with 10 ms start-up gives 3.0 / 0.030 = 100 MB/s.
            const double tool_net_rate = megabytes / (*tool - *start_up);
            std::cout << std::setprecision(1) << "tool without start-up:    " << std::setw(10)
                      << tool_net_rate << " MB/s  (start-up " << std::setprecision(3)
                      << *start_up * 1e3 << " ms)\n"
                      << std::setprecision(2) << "ratio ours/tool net:      " << std::setw(10)
                      << ours_rate / tool_net_rate << '\n';
        }
    }

  private:
    std::map<std::string, std::vector<double>> seconds_per_iteration_;
    std::map<std::string, double> median_seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with status 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Checked before any benchmark, since largest_asset dereferences max_element over the assets.
    if (embedded_table().assets.empty()) {
        std::cerr << "the embedded table is empty\n";
        return 1;
    }
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after all runs, since the comparison draws on figures from several benchmarks.
    reporter.print_comparison();
    benchmark::Shutdown();
    return 0;
}
