/*
 * Reads Linux /proc to measure the memory of a process tree. process_tree collects a root pid and
 * all its descendants, and pss_kib reads the proportional set size of one process. process_tree
 * scans each numeric /proc entry once and records its parent through parent_of. It then walks that
 * parent-to-children map breadth-first from the root.
 */
#include "process_memory.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace corvexa::bench {
namespace {

// The parent of `pid` from /proc/<pid>/stat ("pid (name) state ppid ..."; the name may hold
// spaces and parentheses, so the fields are read after its last ')').
std::optional<pid_t> parent_of(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    // The state field is read only to reach the parent pid that follows it.
    if (!(fields >> state >> parent)) {
        return std::nullopt;
    }
    return parent;
}

}  // namespace

std::vector<pid_t> process_tree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // Skips entries that are not wholly a number, such as "self" or "cpuinfo".
        if (error != std::errc() || end != name.data() + name.size()) {
            continue;
        }
        // A process that exits during the scan has no readable stat and is left out.
        if (const auto parent = parent_of(pid)) {
            children.emplace(*parent, pid);
        }
    }
    // The vector grows while it is walked by index, so each added pid is visited for its own
    // children in turn; the root is included even when no such process exists.
    std::vector<pid_t> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next) {
        const auto [first, last] = children.equal_range(tree[next]);
        for (auto child = first; child != last; ++child) {
            tree.push_back(child->second);
        }
    }
    return tree;
}

std::uint64_t pss_kib(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view kPss = "Pss:";
        // The line reads like "Pss:   1234 kB", and the value is in KiB.
        if (line.starts_with(kPss)) {
            std::istringstream value(line.substr(kPss.size()));
            std::uint64_t kib = 0;
            value >> kib;
            return kib;
        }
    }
    // 0 when the file cannot be read, for example because the process is gone, or when it has no
    // Pss line.
    return 0;
}

}  // namespace corvexa::bench
