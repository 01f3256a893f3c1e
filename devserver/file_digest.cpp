/*
 * Computes SHA-256 through OpenSSL's EVP digest interface and renders it as lower-case hex. The
 * Sha256 helper owns one digest context, freed by its deleter, takes bytes in any number of add()
 * calls and finishes with hex(). sha256_of_file feeds it the file in 64 KiB slices, so a large
 * file is never held in memory whole.
 */
#include "devserver/file_digest.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace corvexa::devserver {
namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class Sha256 {
  public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 is not available");
        }
    }

    void add(std::string_view bytes) {
        if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
            throw std::runtime_error("SHA-256 update failed");
        }
    }

    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1) {
            throw std::runtime_error("SHA-256 final failed");
        }
        constexpr std::string_view kHex = "0123456789abcdef";
        std::string out;
        out.reserve(2 * length);
        for (unsigned int i = 0; i < length; ++i) {
            // Each byte becomes two characters, high nibble first: 0xA7 gives "a7", so a 32-byte
            // digest becomes 64 characters.
            out.push_back(kHex[digest[i] >> 4U]);
            out.push_back(kHex[digest[i] & 0x0FU]);
        }
        return out;
    }

  private:
    std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
};

}  // namespace

std::string sha256_of_file(const std::filesystem::path& path) {
    constexpr std::size_t kSlice = 64 * 1024;
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        throw std::runtime_error("cannot read " + path.string());
    }
    Sha256 digest;
    std::string slice(kSlice, '\0');
    while (input) {
        // The last read stops at end of file with fewer bytes, but gcount() still gives that
        // count, so the tail is hashed; an empty file hashes zero bytes.
        input.read(slice.data(), static_cast<std::streamsize>(slice.size()));
        digest.add(std::string_view(slice.data(), static_cast<std::size_t>(input.gcount())));
    }
    // Reaching end of file sets only eof and fail; bad() is set only by a real read error.
    if (input.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return digest.hex();
}

std::string sha256_of(std::string_view bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.hex();
}

}  // namespace corvexa::devserver
