#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvexa/assets/table.hpp"

namespace corvexa::assets::test {

struct MemoryFile {
    std::string path;
    std::string content;
    std::optional<std::string> stream =
        std::nullopt;  // replaces the Brotli stream of `content` when set
};

// An asset table laid out in memory the way the generator lays out an embedded one.
class MemoryTable {
  public:
    explicit MemoryTable(std::vector<MemoryFile> files);
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;
    MemoryTable(MemoryTable&&) = delete;
    MemoryTable& operator=(MemoryTable&&) = delete;
    ~MemoryTable() = default;

    [[nodiscard]] const Table& table() const { return table_; }

  private:
    std::vector<MemoryFile> files_;
    std::vector<std::string> streams_;
    std::vector<std::uint32_t> displacements_;
    std::vector<Asset> assets_;
    Table table_;
};

// Brotli stream of `content` at the generator's settings.
std::string brotli_stream(const std::string& content);

}  // namespace corvexa::assets::test
