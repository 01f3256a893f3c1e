// Failures of the crypto library itself (allocation, provider missing), as opposed to expected
// outcomes such as a ciphertext that does not authenticate.
#pragma once

#include <stdexcept>
#include <string_view>

namespace corvexa::crypto {

class CryptoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws a CryptoError naming `operation` and OpenSSL's last queued error (then clears the queue).
[[noreturn]] void throw_openssl_error(std::string_view operation);

}  // namespace corvexa::crypto
