// For benchmarks: the devserver program as a child process on a free port (in memory, with its
// development control), stopped (SIGTERM) and reaped when the object goes away.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace corvexa::testing {

class ChildServer {
  public:
    // Starts `program` with stdout going into a pipe and stderr going to /dev/null. It then reads
    // the first output line to learn the port the child picked for "--port 0". posix_spawn uses
    // the path as given, with no PATH search.
    explicit ChildServer(const std::string& program) {
        int out[2];
        if (::pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The child drops its copy of the read end, and the parent closes the write end right
        // after spawning. After that, a read sees end of file once the child has exited.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {program, "--port", "0", "--memory", "--dev-control"};
        // argv points into the strings owned by args, which live until posix_spawn returns.
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start " + program);
        }
        // "corvexa-devserver listening on http://127.0.0.1:<port>"
        std::string line;
        char c = 0;
        // Reads one byte at a time up to the newline or end of file. If the child exits first, the
        // line is partial and the check below throws.
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        // The rest of its output (log lines) is read and dropped, so that it never blocks.
        drain_ = std::thread([fd = out[0]] {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
        });
        const auto colon = line.rfind(':');
        if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
            throw std::runtime_error("the devserver did not start: " + line);
        }
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;
    ChildServer(ChildServer&&) = delete;
    ChildServer& operator=(ChildServer&&) = delete;
    // SIGTERM, then waitpid reaps the child. With the child gone, its end of the pipe is closed,
    // the drain thread's read returns 0 and the thread ends, so the join can return.
    ~ChildServer() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        drain_.join();
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }

  private:
    pid_t pid_ = 0;
    std::uint16_t port_ = 0;
    std::thread drain_;
};

}  // namespace corvexa::testing
