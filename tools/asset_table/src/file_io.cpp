/*
 * Reads and writes whole files in binary mode; writes go through a temporary file and a rename,
 * and a compare step skips writing identical content.
 */
#include "file_io.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace corvexa::asset_table {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        throw std::runtime_error("cannot open " + path.string());
    }
    std::string content{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    // Only bad() is treated as a failed read here; reaching the end of the file is not an error.
    if (input.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return content;
}

void write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path temporary = path;
    // The process id in the temporary name keeps concurrent runs from writing the same temporary
    // file.
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing before the check makes errors from the final flush count as a failed write.
        output.close();
        if (!output) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, path);
}

bool write_if_changed(const std::filesystem::path& path, std::string_view content) {
    std::error_code error;
    // Sizes are compared first, so a file of a different length is never read; any filesystem
    // error falls through to writing.
    if (std::filesystem::is_regular_file(path, error) &&
        std::filesystem::file_size(path, error) == content.size() && !error &&
        read_file(path) == content) {
        return false;
    }
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    write_file_atomically(path, content);
    return true;
}

}  // namespace corvexa::asset_table
