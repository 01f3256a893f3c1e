/*
 * Starts a program with posix_spawn, without a shell, and redirects its standard output to a file.
 * It then waits for the program and turns the wait status into an exit code. SpawnActions ties the
 * file-actions object's init and destroy to a scope, so the object is destroyed on every return
 * path.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cerrno>

namespace corvexa::assets::test {
namespace {

class SpawnActions {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    SpawnActions(SpawnActions&&) = delete;
    SpawnActions& operator=(SpawnActions&&) = delete;
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }

    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

}  // namespace

int run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& output_file) {
    const std::string program_path = program.string();
    // argv[0] is the program path, followed by the caller's arguments.
    std::vector<std::string> argv_storage{program_path};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(argv_storage.size() + 1);
    for (std::string& argument : argv_storage) {
        // posix_spawn takes char*, and these pointers stay valid because argv_storage is not
        // changed after this point.
        argv.push_back(argument.data());
    }
    // posix_spawn requires argv to end with a null pointer.
    argv.push_back(nullptr);

    SpawnActions actions;
    // Descriptor 1 is opened in the child, creating the file or truncating it.
    const std::string output = output_file.empty() ? "/dev/null" : output_file.string();
    ::posix_spawn_file_actions_addopen(actions.get(), 1, output.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    if (::posix_spawn(&child, program_path.c_str(), actions.get(), nullptr, argv.data(), environ) !=
        0) {
        return -1;
    }
    int status = 0;
    // Retries when the wait is interrupted by a signal; any other error gives -1.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit code and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvexa::assets::test
