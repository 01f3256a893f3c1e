// Kills a writing process at random moments and checks that every write it acknowledged is on
// the disk and intact, and that the store opens every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>

#include "store/sync_store.h"
#include "store_test_support.h"

namespace corvexa::store {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Each round starts one writer process and kills it, so more rounds try more kill moments.
constexpr int kRounds = 30;

// One run of the writer: started with `first`, killed after `lifetime`; returns the numbers it
// acknowledged.
std::set<long> run_writer_until_killed(const std::filesystem::path& data_dir, long first,
                                       std::chrono::milliseconds lifetime) {
    // Close-on-exec keeps both pipe ends out of the exec'd writer, except the stdout copy that
    // dup2 makes, which does not inherit the flag. After the parent closes its write end, the
    // writer alone holds the pipe, and reads end when it dies.
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const std::string first_text = std::to_string(first);
    const pid_t child = ::fork();
    // In the child, stdout becomes the pipe and the writer program replaces the process.
    // _exit(127) runs only if exec fails.
    if (child == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::execl(CORVEXA_STORE_DURABILITY_WRITER, CORVEXA_STORE_DURABILITY_WRITER, data_dir.c_str(),
                first_text.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipe_fds[1]);

    std::string output;
    // Returns true after a timeout or a read with data. It returns false only at end of output or
    // on a read error, so the callers loop until the writer's end is closed.
    const auto read_available = [&](int timeout_ms) {
        pollfd watch{pipe_fds[0], POLLIN, 0};
        if (::poll(&watch, 1, timeout_ms) <= 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            return false;  // end of output
        }
        output.append(buffer, static_cast<std::size_t>(got));
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + lifetime;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Waits no longer than the time left, and at least 1 ms, so a remainder that rounds to 0
        // does not become a busy non-blocking poll.
        if (!read_available(static_cast<int>(std::max<long>(1, left.count())))) {
            break;
        }
    }
    ::kill(child, SIGKILL);
    while (read_available(-1)) {
    }  // everything printed before the kill was acknowledged
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A writer that exited by itself, for example after the store failed to open and it returned
    // 1, fails the test.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself: " << output;

    std::set<long> acknowledged;
    std::size_t line_start = 0;
    // Only complete lines are parsed. A trailing piece without "\n", cut off by the kill, is
    // ignored.
    for (std::size_t end; (end = output.find('\n', line_start)) != std::string::npos;
         line_start = end + 1) {
        const std::string line = output.substr(line_start, end - line_start);
        if (line.starts_with("ack ")) {
            acknowledged.insert(std::stol(line.substr(4)));
        }
    }
    return acknowledged;
}

// Each round continues the numbering after the highest acknowledgement so far; if rounds
// acknowledged 0..41, the next starts at 42. After each kill, every number acknowledged in this or
// any earlier round must read back. A round with no acknowledgements reuses the same starting
// number.
TEST(Durability, EveryAcknowledgedWriteSurvivesAKill) {
    TempDir dir;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> lifetime_ms(3, 100);
    std::set<long> acknowledged;
    long next = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto lifetime = std::chrono::milliseconds(lifetime_ms(random));
        const std::set<long> acked = run_writer_until_killed(dir.path(), next, lifetime);
        acknowledged.insert(acked.begin(), acked.end());
        if (!acked.empty()) {
            next = *acked.rbegin() + 1;
        }

        SyncStore store(dir.path());  // opens every time (throws otherwise)
        for (const long n : acknowledged) {
            // Each key stored_x_n holds the number n, so a torn or stale value shows up as a
            // mismatch.
            ASSERT_EQ(store.get(Record::SystemData, "stored_x_" + std::to_string(n)), n)
                << "round " << round << " lifetime " << lifetime.count() << " ms";
        }
    }
    // Reports how many writes were checked in total as a property of the test result.
    RecordProperty("acknowledged_writes", static_cast<int>(acknowledged.size()));
    // Fails a run in which no write was ever acknowledged, which would otherwise pass without
    // checking anything.
    EXPECT_FALSE(acknowledged.empty());
}

}  // namespace
}  // namespace corvexa::store
