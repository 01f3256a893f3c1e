// Start-up figures of the desktop client next to a bare Qt WebEngine page (bare_page.cpp), in one
// run, interleaved: the time from starting the program to its first screen (the client's sign-in
// screen, reported by the page itself through the smoke probe) and the proportional set size of
// all its processes at that moment. Prints medians and the client's ratios; asserts nothing.
//
//   corvexa_startup_bench [--rounds N] [--client PATH]... [--bare PATH]
//
// Every program runs offscreen with a private data folder. A client's first start (an empty
// folder, first-run defaults) is measured once on its own; the rounds are later starts. Several
// --client options (an earlier build next to this one) are measured in the same rounds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process_memory.h"

// The benchmark's own environment, which environment_for copies for every started program.
extern char** environ;

namespace corvexa::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Counted from the moment of the spawn, so this bounds the whole start, not the gap between two
// reads.
constexpr auto kReadyTimeout = 60s;
// How long a program may take to exit after its input is closed before its whole process tree is
// killed.
constexpr auto kExitTimeout = 20s;

// Every run of one Program uses the same home, so only its first run starts without data; the
// later rounds reuse what that run left.
struct Program {
    std::string name;
    std::vector<std::string> arguments;  // the first is the executable
    // Compared by wait_for_line against the start of each whole output line.
    std::string ready_line;              // the start of the line that says "shown"
    fs::path home;                       // the private data, configuration and cache folders
};

// One start: milliseconds from the spawn to the ready line, PSS summed over the process tree, and
// the number of processes in that tree.
struct Sample {
    double milliseconds = 0;
    std::uint64_t pss_kib = 0;
    std::size_t processes = 0;
};

// Copies the inherited environment, drops every variable that one of the five overrides sets, then
// appends the overrides, so each name appears once; an inherited QT_QPA_PLATFORM=xcb, for example,
// is replaced by QT_QPA_PLATFORM=offscreen at the end.
std::vector<std::string> environment_for(const fs::path& home) {
    const std::array<std::pair<std::string_view, std::string>, 5> overrides{{
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
    }};
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const bool replaced = std::ranges::any_of(overrides, [&](const auto& item) {
            // The "=" keeps a longer name that shares the prefix, such as XDG_CACHE_HOME_OLD, from
            // being dropped.
            return variable.starts_with(std::string(item.first) + "=");
        });
        if (!replaced) {
            variables.emplace_back(variable);
        }
    }
    for (const auto& [name, value] : overrides) {
        variables.push_back(std::string(name) + "=" + value);
    }
    return variables;
}

// Builds an argv or envp style array that points into the buffers of `texts`, so `texts` must
// outlive the result unchanged; the trailing nullptr is the end marker posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Reads `fd` until a line starting with `prefix` arrives; false on the end of the output or the
// time-out.
bool wait_for_line(int fd, std::string_view prefix, Clock::time_point deadline) {
    // Holds the bytes after the last newline between reads, so a line split across two reads is
    // still matched whole.
    std::string pending;
    std::array<char, 4096> buffer{};
    while (Clock::now() < deadline) {
        pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Waits at most the time left, but at least 1 ms; a time-out or interrupted poll loops
        // back to the deadline check.
        if (::poll(&watched, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) {
            continue;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // Zero means every writer has closed the pipe, so the ready line can no longer come.
        if (got <= 0) {
            return false;
        }
        pending.append(buffer.data(), static_cast<std::size_t>(got));
        // Checks each complete line once and drops it; a partial last line stays in `pending` for
        // the next read.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.starts_with(prefix)) {
                return true;
            }
        }
    }
    return false;
}

// Sends SIGKILL to `root` and every descendant that process_tree finds.
void end_tree(pid_t root) {
    for (const pid_t pid : process_tree(root)) {
        ::kill(pid, SIGKILL);
    }
}

// Starts the program with stdin and stdout on pipes and stderr on /dev/null, and waits for its
// ready line. On success it stops the root, sums the PSS of its tree, and resumes it. It then
// closes the input and waits for the exit, killing the tree after kExitTimeout. The result is
// nullopt when the spawn fails or no ready line comes.
std::optional<Sample> run_once(const Program& program) {
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    if (::pipe(input.data()) != 0 || ::pipe(output.data()) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // These closes run after the dup2s, so the child keeps the pipes only on fds 0 and 1; a child
    // still holding input[1] would never see its input end.
    for (const int fd : {input[0], input[1], output[0], output[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<std::string> arguments = program.arguments;
    std::vector<std::string> variables = environment_for(program.home);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(variables);

    pid_t pid = 0;
    // Taken just before the spawn, so the time includes loading the executable.
    const auto started = Clock::now();
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(input[1]);
        ::close(output[0]);
        std::fprintf(stderr, "%s: cannot start %s\n", program.name.c_str(), argv[0]);
        return std::nullopt;
    }

    std::optional<Sample> sample;
    if (wait_for_line(output[0], program.ready_line, started + kReadyTimeout)) {
        // Taken before SIGSTOP and the /proc reads, so the measuring itself adds nothing to the
        // time.
        const auto shown = Clock::now();
        // Stopped while measured, so that a program which closes right after reporting still
        // holds its screen; its helper processes keep running.
        ::kill(pid, SIGSTOP);
        Sample measured{.milliseconds =
                            std::chrono::duration<double, std::milli>(shown - started).count()};
        // The tree is listed while the root is stopped; a member that is gone by the time its PSS
        // is read adds 0 KiB but is still counted as a process.
        for (const pid_t member : process_tree(pid)) {
            measured.pss_kib += pss_kib(member);
            ++measured.processes;
        }
        ::kill(pid, SIGCONT);
        sample = measured;
    } else {
        std::fprintf(stderr, "%s: no first screen within %llds\n", program.name.c_str(),
                     static_cast<long long>(kReadyTimeout.count()));
    }

    ::close(input[1]);  // a holding program closes its window now
    const auto deadline = Clock::now() + kExitTimeout;
    int status = 0;
    // Polls every 20 ms; past the deadline it kills the whole tree and reaps the root with a
    // blocking waitpid.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            end_tree(pid);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::close(output[0]);
    std::this_thread::sleep_for(300ms);  // the helper processes go too
    return sample;
}

// Sorts a copy and returns the element at size/2: for 7 values that is index 3, the middle one;
// for 4 values it is index 2, the upper of the two middle values.
template <class Value>
Value median(std::vector<Value> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

struct Summary {
    double milliseconds = 0;
    double min_milliseconds = 0;
    double max_milliseconds = 0;
    double pss_mib = 0;
    std::size_t processes = 0;
};

// Takes each field's median separately, so time, PSS and process count may come from different
// rounds; for example, 1024000 KiB gives 1000.0 MiB.
Summary summarize(const std::vector<Sample>& samples) {
    std::vector<double> times;
    std::vector<std::uint64_t> pss;
    std::vector<std::size_t> processes;
    for (const Sample& sample : samples) {
        times.push_back(sample.milliseconds);
        pss.push_back(sample.pss_kib);
        processes.push_back(sample.processes);
    }
    return {.milliseconds = median(times),
            .min_milliseconds = *std::ranges::min_element(times),
            .max_milliseconds = *std::ranges::max_element(times),
            .pss_mib = static_cast<double>(median(pss)) / 1024.0,
            .processes = median(processes)};
}

void print_row(const char* name, const Summary& summary) {
    std::printf("%-22s %8.0f ms  (%4.0f-%4.0f)  %7.1f MiB  %zu processes\n", name,
                summary.milliseconds, summary.min_milliseconds, summary.max_milliseconds,
                summary.pss_mib, summary.processes);
}

// Collects the value after every occurrence of `name`; an occurrence that is the last argument has
// no value and is skipped because of i + 1 < argc.
std::vector<std::string> option_values(int argc, char** argv, std::string_view name) {
    std::vector<std::string> values;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == name) {
            values.emplace_back(argv[i + 1]);
        }
    }
    return values;
}

// The first occurrence wins; without one, `fallback` is returned.
std::string option_value(int argc, char** argv, std::string_view name, std::string fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == name) {
            return argv[i + 1];
        }
    }
    return fallback;
}

}  // namespace

// Measures each client's first start and one bare-page start, then runs the rounds with every
// client followed by the bare page. The first failure stops everything, and the work folder is
// removed either way. Results are printed only when every run succeeded.
int run(int argc, char** argv) {
    // atoi turns a non-number into 0, and max raises it to 1; the default is 7 rounds.
    const int rounds = std::max(1, std::atoi(option_value(argc, argv, "--rounds", "7").c_str()));
    // The process id in the folder name keeps two concurrent benchmarks from sharing homes.
    const fs::path work =
        fs::temp_directory_path() / ("corvexa-startup-" + std::to_string(::getpid()));
    fs::create_directories(work);

    std::vector<std::string> client_paths = option_values(argc, argv, "--client");
    if (client_paths.empty()) {
        client_paths.emplace_back(CORVEXA_CLIENT_EXE);
    }
    std::vector<Program> clients;
    for (std::size_t i = 0; i < client_paths.size(); ++i) {
        // A lone client is called "client"; several are numbered from 1 in the order of their
        // --client options.
        clients.push_back({.name = client_paths.size() == 1 ? std::string("client")
                                                            : "client " + std::to_string(i + 1),
                           .arguments = {client_paths[i], "--smoke-test", "/login", "--smoke-hold"},
                           .ready_line = "SMOKE {\"complete\":true",
                           .home = work / ("client" + std::to_string(i + 1))});
    }
    Program bare{.name = "bare page",
                 .arguments = {option_value(argc, argv, "--bare", CORVEXA_BARE_PAGE_EXE), "--hold"},
                 .ready_line = "READY",
                 .home = work / "bare"};

    int status = 0;
    std::vector<std::optional<Sample>> first_runs;  // empty data folders
    for (const Program& client : clients) {
        first_runs.push_back(run_once(client));
        status |= first_runs.back() ? 0 : 1;
    }
    // The bare page's first sample is discarded; this run creates its home, so every measured bare
    // round is a later start, as the client rounds are.
    status |= run_once(bare) ? 0 : 1;
    std::vector<std::vector<Sample>> client_samples(clients.size());
    std::vector<Sample> bare_samples;
    // A failed first run leaves status at 1, so no round runs at all.
    for (int round = 0; round < rounds && status == 0; ++round) {
        for (std::size_t i = 0; i < clients.size() && status == 0; ++i) {
            if (auto sample = run_once(clients[i])) {
                client_samples[i].push_back(*sample);
            } else {
                status = 1;
            }
        }
        if (auto sample = run_once(bare)) {
            bare_samples.push_back(*sample);
        } else {
            status = 1;
        }
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    if (status != 0) {
        std::fputs("start-up benchmark failed\n", stderr);
        return 1;
    }

    const Summary baseline = summarize(bare_samples);
    std::printf("start-up to the first screen, %d interleaved rounds, offscreen (median, range)\n",
                rounds);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (clients.size() > 1) {
            std::printf("%s: %s\n", clients[i].name.c_str(), client_paths[i].c_str());
        }
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        print_row((clients[i].name + ", later start").c_str(), summarize(client_samples[i]));
        // Reached only when status is 0, which requires every first run to be present; a single
        // sample makes its median, minimum and maximum equal.
        print_row((clients[i].name + ", first run").c_str(), summarize({*first_runs[i]}));
    }
    print_row("bare page", baseline);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const Summary later = summarize(client_samples[i]);
        // The ratios divide the client's medians by the bare page's, so 1200 ms against 400 ms
        // prints 3.00x.
        std::printf("%s / bare page: time %.2fx, PSS %.2fx (first run: time %.2fx)\n",
                    clients[i].name.c_str(), later.milliseconds / baseline.milliseconds,
                    later.pss_mib / baseline.pss_mib,
                    first_runs[i]->milliseconds / baseline.milliseconds);
    }
    return 0;
}

}  // namespace corvexa::bench

int main(int argc, char** argv) {
    return corvexa::bench::run(argc, argv);
}
