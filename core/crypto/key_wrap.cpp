/*
 * Makes, wraps and unwraps chat keys. A new key is random bytes in a wiped buffer; wrapping is
 * RSA-OAEP encryption under a public key followed by padded standard Base64; unwrapping reverses
 * both steps.
 */
#include "crypto/key_wrap.h"

#include "crypto/base64.h"
#include "crypto/random.h"

namespace corvexa::crypto {

SecureBytes new_chat_key() {
    SecureBytes key(kChatKeySize);
    fill_random(key);
    return key;
}

std::string wrap_chat_key(ByteView chat_key, const RsaPublicKey& key) {
    return base64_encode(rsa_oaep_encrypt(key, chat_key));
}

std::optional<SecureBytes> unwrap_chat_key(std::string_view wrapped, const RsaPrivateKey& key) {
    const auto ciphertext = base64_decode(wrapped);
    if (!ciphertext) {
        return std::nullopt;
    }
    auto chat_key = rsa_oaep_decrypt(key, *ciphertext);
    // A decryption of any other length, such as 16 bytes, is refused as not a chat key.
    if (!chat_key || chat_key->size() != kChatKeySize) {
        return std::nullopt;
    }
    return chat_key;
}

}  // namespace corvexa::crypto
