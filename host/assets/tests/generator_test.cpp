// Runs corvexa_asset_table_gen on a scratch directory the way the build does, run after run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "test_tables.hpp"

namespace corvexa::assets {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream input(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& content) {
    // Creates missing parent directories, so nested fixtures such as dist/nn/vocabulary.json are
    // written in one call.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Each test gets a fresh dist directory with three files under a per-process scratch root, and the
// root is removed after the test.
class GeneratorRuns : public testing::Test {
  protected:
    void SetUp() override {
        // Clears anything left under the same root, so every test starts with no outputs and no
        // cache.
        fs::remove_all(root_);
        write_file(dist() / "index.html", "<!doctype html><div id=app></div>");
        write_file(dist() / "assets" / "app-1.js", std::string(5000, 'x') + "export {};");
        write_file(dist() / "nn" / "vocabulary.json", R"({"tokens":["a","b"]})");
    }
    void TearDown() override { fs::remove_all(root_); }

    [[nodiscard]] fs::path root_path() const { return root_; }
    [[nodiscard]] fs::path dist() const { return root_ / "dist"; }
    [[nodiscard]] fs::path out() const { return root_ / "out"; }
    [[nodiscard]] std::vector<fs::path> outputs() const {
        // The outputs whose time stamps show whether a run rewrote them; the cache directory is
        // checked separately through cache_entries.
        return {out() / "blob.bin", out() / "table.cpp", out() / "blob.S"};
    }

    // Values are replaced by index in RejectsBadCommandLines (1 dir, 11 namespace, 13 function, 15
    // symbol), so this order must not change.
    [[nodiscard]] std::vector<std::string> arguments() const {
        return {"--dir",       dist().string(),
                "--blob",      (out() / "blob.bin").string(),
                "--source",    (out() / "table.cpp").string(),
                "--assembly",  (out() / "blob.S").string(),
                "--cache",     (out() / "cache").string(),
                "--namespace", "corvexa::assets::test",
                "--function",  "scratch_table",
                "--symbol",    "corvexa_scratch_blob"};
    }

    // The generator's summary line; fails the test when it does not exit with 0.
    std::string generate() {
        // The generator's standard output, which holds its summary line, is written here by
        // run_program.
        const fs::path summary = root_ / "summary.txt";
        const int status =
            test::run_program(fs::path(test::generator_program), arguments(), summary);
        // EXPECT rather than ASSERT, because ASSERT_* cannot be used in a function that returns a
        // value; the summary is read either way.
        EXPECT_EQ(status, 0);
        last_summary_ = read_file(summary);
        return last_summary_;
    }

    // Sets every output's time stamp an hour back and returns them.
    [[nodiscard]] std::vector<fs::file_time_type> age_outputs() const {
        std::vector<fs::file_time_type> times;
        for (const fs::path& output : outputs()) {
            // An hour back, so a rewrite during the next run gives a clearly different stamp even
            // on a file system with a coarse clock.
            const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
            fs::last_write_time(output, old);
            // Reads the stamp back as stored, since the file system may round the value that was
            // set and a comparison with the raw value could fail.
            times.push_back(fs::last_write_time(output));
        }
        return times;
    }

    [[nodiscard]] std::vector<fs::file_time_type> output_times() const {
        std::vector<fs::file_time_type> times;
        for (const fs::path& output : outputs()) {
            times.push_back(fs::last_write_time(output));
        }
        return times;
    }

    // Counts the entries directly inside the cache directory; after a run over three files with no
    // stale entries this is 3.
    [[nodiscard]] std::size_t cache_entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(out() / "cache"), fs::directory_iterator()));
    }

    std::string last_summary_;

  private:
    // The process id in the name keeps test processes running at the same time from sharing a
    // directory.
    fs::path root_ =
        fs::temp_directory_path() / ("corvexa_asset_table_gen_test_" + std::to_string(::getpid()));
};

TEST_F(GeneratorRuns, RecompressesOnlyChangedFilesAndRewritesOnlyChangedOutputs) {
    EXPECT_NE(generate().find("3 files, "), std::string::npos);
    const std::string first_source = read_file(out() / "table.cpp");
    EXPECT_NE(first_source.find("\"/nn/vocabulary.json\""), std::string::npos);

    // Nothing changed: everything from the cache, no output touched.
    auto times = age_outputs();
    // Comparing with the aged stamps shows that none of the three outputs was rewritten.
    EXPECT_NE(generate().find("0 compressed, 3 from cache, unchanged"), std::string::npos);
    EXPECT_EQ(output_times(), times);

    // One file changed and one added: only those two are compressed.
    write_file(dist() / "assets" / "app-1.js", std::string(5000, 'y') + "export {};");
    write_file(dist() / "assets" / "app-2.js", "export const two = 2;");
    times = age_outputs();
    EXPECT_NE(generate().find("4 files, "), std::string::npos);
    EXPECT_NE(last_summary_.find("2 compressed, 2 from cache, updated"), std::string::npos);
    EXPECT_NE(output_times(), times);
    EXPECT_NE(read_file(out() / "table.cpp").find("\"/assets/app-2.js\""), std::string::npos);

    // A removed file leaves the table, and its stale cache entries are dropped.
    fs::remove(dist() / "assets" / "app-2.js");
    EXPECT_NE(generate().find("0 compressed, 3 from cache, updated"), std::string::npos);
    EXPECT_EQ(read_file(out() / "table.cpp").find("app-2.js"), std::string::npos);
    // Back to three entries, so both the entry for the removed app-2.js and the one for the old
    // content of app-1.js are gone.
    EXPECT_EQ(cache_entries(), 3U);
}

TEST_F(GeneratorRuns, DamagedCacheEntryIsRecompressedNotUsed) {
    generate();
    const std::string blob = read_file(out() / "blob.bin");
    for (const auto& entry : fs::directory_iterator(out() / "cache")) {
        // Overwrites every cache entry with bytes that are not a valid Brotli stream.
        write_file(entry.path(), "not a brotli stream");
    }
    EXPECT_NE(generate().find("3 compressed, 0 from cache, unchanged"), std::string::npos);
    // Recompressing gives a blob identical byte for byte to the first one, which is why the
    // summary reports the outputs as unchanged.
    EXPECT_EQ(read_file(out() / "blob.bin"), blob);
}

TEST_F(GeneratorRuns, EmptyDirectoryGivesEmptyTable) {
    // Leaves dist present but empty; the generator must still write table.cpp and an empty blob.
    fs::remove_all(dist());
    fs::create_directories(dist());
    EXPECT_NE(generate().find("0 files, "), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(out() / "table.cpp"));
    EXPECT_EQ(fs::file_size(out() / "blob.bin"), 0U);
}

TEST_F(GeneratorRuns, RejectsBadCommandLines) {
    const fs::path program(test::generator_program);
    const auto with = [this](std::size_t index, const std::string& value) {
        auto changed = arguments();
        changed[index] = value;
        return changed;
    };
    std::vector<std::string> missing_dir = arguments();
    // Erasing the first two elements removes "--dir" together with its value.
    missing_dir.erase(missing_dir.begin(), missing_dir.begin() + 2);
    EXPECT_NE(test::run_program(program, missing_dir), 0);
    // Each call changes one value: a directory that does not exist, a namespace with
    // non-identifier text, a function name starting with a digit, a symbol with a space; each must
    // give a non-zero exit.
    EXPECT_NE(test::run_program(program, with(1, (root_path() / "absent").string())), 0);
    EXPECT_NE(test::run_program(program, with(11, "corvexa::assets; int x")), 0);
    EXPECT_NE(test::run_program(program, with(13, "1table")), 0);
    EXPECT_NE(test::run_program(program, with(15, "sym bol")), 0);
    // The unchanged command line succeeds, so each failure above comes from its single change.
    EXPECT_EQ(test::run_program(program, arguments()), 0);
}

}  // namespace
}  // namespace corvexa::assets
