// The at-rest key of the store: 32 random bytes made on first open and kept in the key file
// `store.key` of the data folder (owner-only; wrapped by DPAPI on Windows). It is never derived
// from anything sent to the server and never logged.
#pragma once

#include <filesystem>
#include <string_view>

#include "crypto/aes_gcm.h"
#include "crypto/secure_bytes.h"

namespace corvexa::store {

inline constexpr std::string_view kKeyFileName = "store.key";

class AtRestKey {
  public:
    // Loads the key kept in `data_dir`, or makes and keeps a new one when there is none or the
    // kept one is unusable (wrong size, cannot be unwrapped). A new key means every stored value
    // is lost: newly_created() tells the store to clear itself. The key is on the disk (file and
    // folder flushed) before this returns, so no value is ever sealed under a key that a crash
    // could lose.
    static AtRestKey load_or_create(const std::filesystem::path& data_dir);

    [[nodiscard]] crypto::Aes256Key bytes() const {
        return crypto::Aes256Key(bytes_.data(), crypto::kAes256KeySize);
    }
    [[nodiscard]] bool newly_created() const { return newly_created_; }

  private:
    AtRestKey(crypto::SecureBytes bytes, bool newly_created)
        : bytes_(std::move(bytes)), newly_created_(newly_created) {}

    crypto::SecureBytes bytes_;
    bool newly_created_;
};

}  // namespace corvexa::store
