#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace corvexa::asset_table {

// Command line of the generator; every option is required.
struct Options {
    std::filesystem::path source_dir;  // --dir: the directory whose files become the table
    std::filesystem::path blob;        // --blob: all Brotli streams, one after another
    std::filesystem::path source;      // --source: C++ entry table and displacements
    std::filesystem::path assembly;    // --assembly: embeds the blob with .incbin
    std::filesystem::path cache_dir;   // --cache: compressed streams by content digest
    std::string name_space;            // --namespace: of the generated accessor function
    std::string function;              // --function: name of the generated accessor function
    std::string symbol;                // --symbol: assembler symbol prefix of the blob
};

// Parses argv (without the program name); throws std::invalid_argument with a usage message.
Options parse_options(std::span<const char* const> arguments);

}  // namespace corvexa::asset_table
