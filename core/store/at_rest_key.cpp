#include "store/at_rest_key.h"

#include <optional>

#include "base/log.h"
#include "crypto/random.h"
#include "store/durable_file.h"
#include "store/key_protection.h"
#include "store/store_error.h"

namespace corvexa::store {
namespace {

// Large enough for a DPAPI blob around 32 bytes; anything longer is damage.
constexpr std::size_t kMaxKeyFileSize = 4096;

std::optional<crypto::SecureBytes> usable_key(crypto::ByteView stored) {
    auto key = unprotect_key_from_file(stored);
    if (!key || key->size() != crypto::kAes256KeySize) {
        return std::nullopt;
    }
    return key;
}

}  // namespace

AtRestKey AtRestKey::load_or_create(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / kKeyFileName;
    // A second attempt covers another process creating the key between our read and our create.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const auto stored = read_small_file(file, kMaxKeyFileSize)) {
            if (auto key = usable_key(*stored)) {
                return {std::move(*key), false};
            }
            log_error("Store key unusable; the store starts empty");
            remove_file_durably(file);
        }
        crypto::SecureBytes key(crypto::kAes256KeySize);
        crypto::fill_random(key);
        if (create_file_exclusively(file, protect_key_for_file(key))) {
            return {std::move(key), true};
        }
    }
    throw StoreError("store key could not be created");
}

}  // namespace corvexa::store
