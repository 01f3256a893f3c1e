/*
 * Turns a failed OpenSSL call into a CryptoError whose message is the operation name, followed by
 * OpenSSL's text for one queued error code when the queue holds any.
 */
#include "crypto/crypto_error.h"

#include <openssl/err.h>

#include <array>
#include <string>

namespace corvexa::crypto {

void throw_openssl_error(std::string_view operation) {
    std::string message(operation);
    if (const unsigned long code = ERR_get_error(); code != 0) {
        std::array<char, 256> text{};
        ERR_error_string_n(code, text.data(), text.size());
        message.append(": ").append(text.data());
    }
    // Clearing drops any remaining queued errors so they are not attached to a later, unrelated
    // failure.
    ERR_clear_error();
    throw CryptoError(message);
}

}  // namespace corvexa::crypto
