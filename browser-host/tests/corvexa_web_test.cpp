// The corvexa-web program as a developer runs it: start, announce the port, serve, stop on SIGTERM.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "corvexa_web_path.h"
#include "loopback_client.h"
#include "ui_dist_fixture.h"

namespace corvexa::bridge {
namespace {

using namespace std::chrono_literals;

// corvexa-web started with `arguments`, its standard output read through a pipe.
class RunningProgram {
  public:
    // Forks and execs corvexa-web with its path put in front as argv[0]. The child's standard
    // output goes into the pipe, and the parent keeps only the read end.
    explicit RunningProgram(std::vector<std::string> arguments) {
        std::array<int, 2> pipe_ends{};
        if (pipe(pipe_ends.data()) != 0) {
            throw std::runtime_error("pipe failed");
        }
        arguments.insert(arguments.begin(), std::string(corvexa_web_path));
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            // argv points into the strings of `arguments`, which stay alive through execv because
            // the child runs it inside this constructor.
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Only standard output is redirected; standard error stays that of the test process.
            dup2(pipe_ends[1], STDOUT_FILENO);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            execv(argv[0], argv.data());
            // Reached only if execv fails; _exit skips the cleanup of the child's copy of the test
            // process.
            _exit(127);
        }
        // The parent closes its write end so that a read sees end of file once the child exits.
        close(pipe_ends[1]);
        output_ = pipe_ends[0];
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() {
        // A program not yet waited for is killed and reaped so no child outlives the test;
        // wait_for_exit sets pid_ to 0 to skip this.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    // The first line of standard output, or nullopt when none comes within `timeout`.
    std::optional<std::string> first_line(std::chrono::milliseconds timeout) {
        std::string line;
        pollfd readable{.fd = output_, .events = POLLIN, .revents = 0};
        // The timeout restarts for each byte, so a slow trickle can take longer than `timeout` in
        // total; end of file or a read error gives nullopt.
        while (poll(&readable, 1, static_cast<int>(timeout.count())) == 1) {
            char c = 0;
            if (read(output_, &c, 1) != 1) {
                return std::nullopt;
            }
            if (c == '\n') {
                return line;
            }
            line.push_back(c);
        }
        return std::nullopt;
    }

    void signal(int number) const { kill(pid_, number); }

    // The exit status, or nullopt when it ended by a signal.
    std::optional<int> wait_for_exit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        // WEXITSTATUS is read only for a normal exit; a death by signal gives nullopt, which never
        // equals an expected code.
        return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
    }

  private:
    pid_t pid_ = 0;
    int output_ = -1;
};

class CorvexaWebTest : public test_support::UiDistFixture {};

TEST_F(CorvexaWebTest, ServesUntilSigtermAndExitsCleanly) {
    RunningProgram program(
        {"--port", "0", "--ui-dist", dist.string(), "--data-dir", (base / "data").string()});
    const auto line = program.first_line(20s);
    ASSERT_TRUE(line.has_value());
    constexpr std::string_view prefix = "corvexa-web listening on http://127.0.0.1:";
    ASSERT_TRUE(line->starts_with(prefix)) << *line;
    ASSERT_TRUE(line->ends_with("/")) << *line;
    // The port is the text between the prefix and the trailing slash, for example prefix plus
    // "41234/" gives 41234.
    const auto port = static_cast<std::uint16_t>(
        std::stoi(line->substr(prefix.size(), line->size() - prefix.size() - 1)));

    const auto page = program.first_line(20s);
    ASSERT_TRUE(page.has_value());
    const std::string page_prefix =
        "corvexa-web page: http://127.0.0.1:" + std::to_string(port) + "/?bridge=";
    ASSERT_TRUE(page->starts_with(page_prefix)) << *page;
    const std::string secret = page->substr(page_prefix.size());
    // 64 hex characters, the 32 random bytes of new_launch_secret.
    EXPECT_EQ(secret.size(), 64U);

    EXPECT_EQ(test_support::http_get(port, "/chats").body, test_support::index_html);
    const std::string own_origin = "http://127.0.0.1:" + std::to_string(port);
    // The secret of another start, or none, is refused.
    EXPECT_THROW((void)test_support::WebSocketClient(port), std::runtime_error);
    EXPECT_THROW((void)test_support::WebSocketClient(port, own_origin, "/bridge"),
                 std::runtime_error);
    // Only the bridge path carrying this start's secret, from the page's own origin, is accepted.
    test_support::WebSocketClient client(port, own_origin, "/bridge?secret=" + secret);
    client.send(R"({"jsonrpc":"2.0","id":1,"method":"bridge.ping","params":{"a":1}})");
    EXPECT_EQ(client.receive_json()["result"], nlohmann::json({{"a", 1}}));
    EXPECT_TRUE(std::filesystem::is_directory(base / "data"));
    // The data folder must be accessible to its owner only, as ensure_private_directory creates
    // it.
    EXPECT_EQ(std::filesystem::status(base / "data").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    program.signal(SIGTERM);
    // SIGTERM ends serve normally, so the program exits with 0 instead of dying by the signal.
    EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST_F(CorvexaWebTest, RefusesAUiFolderThatDoesNotExist) {
    RunningProgram program({"--ui-dist", (base / "missing").string()});
    // 2 is exit_usage, returned before any data folder is made.
    EXPECT_EQ(program.wait_for_exit(), 2);
}

TEST_F(CorvexaWebTest, RefusesUnknownOptions) {
    // An unknown option fails parsing, which main also turns into exit_usage.
    RunningProgram program({"--listen-everywhere"});
    EXPECT_EQ(program.wait_for_exit(), 2);
}

}  // namespace
}  // namespace corvexa::bridge
