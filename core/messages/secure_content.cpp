/*
 * Encrypts message contents into the payload form the header describes and reverses it, with one
 * key or with a list of keys. encrypt_payload and decrypt_payload work on the text payload.
 * encrypt_content and decrypt_content wrap those two around a content object's JSON text, and
 * decrypt_records runs decrypt_content over the `content` of each object in an array, in place. A
 * failed decryption returns nothing. The content-level calls log one fixed line for each content
 * that no key decrypts, while a call with an empty key list neither tries a key nor logs.
 */
#include "messages/secure_content.h"

#include <array>
#include <cstdint>

#include "base/bounded_json.h"
#include "base/log.h"
#include "crypto/aes_cbc.h"
#include "crypto/base64.h"
#include "crypto/hex.h"
#include "crypto/random.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;

// Number of hex digits for the vector at the start of the payload: two per byte, so 32 for AES's
// 16-byte block. decrypt_payload splits the payload at this offset.
constexpr std::size_t kVectorHexDigits = 2 * crypto::kAesBlockSize;

// Accepts either letter case. An empty view passes, but the only caller passes the 32 leading
// digits of a payload whose length has already been checked.
bool is_hex(std::string_view text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// The only place a content that does not decrypt gets logged. The message carries nothing from the
// key, the payload or the plaintext.
std::optional<json> refused() {
    log_error("Error decrypting value");
    return std::nullopt;
}

// The decrypted content of an encrypted one; nothing (not logged) when it does not decrypt.
std::optional<json> decrypted_with(const json& content, crypto::ByteView chat_key) {
    // Callers check is_encrypted first, so the field exists and is a string, and get_ref does not
    // throw here.
    const auto plaintext =
        decrypt_payload(chat_key, content.at(kEncryptedField).get_ref<const std::string&>());
    if (!plaintext) {
        return std::nullopt;
    }
    auto parsed = parse_untrusted_json(*plaintext);
    // A plaintext that parses to an array or a scalar is refused just like one that does not
    // parse, so callers only ever get objects back.
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return std::move(*parsed);
}

}  // namespace

std::string encrypt_payload(crypto::ByteView chat_key, std::string_view plaintext) {
    std::array<std::uint8_t, crypto::kAesBlockSize> vector{};
    // A fresh random vector on each call means the same plaintext under the same key gives a
    // different payload each time.
    crypto::fill_random(vector);
    const crypto::Bytes ciphertext = crypto::aes256_cbc_encrypt(
        crypto::Aes256Key(chat_key.data(), crypto::kAes256KeySize), vector,
        crypto::ByteView(reinterpret_cast<const std::uint8_t*>(plaintext.data()),
                         plaintext.size()));
    // Example: the 14-byte text {"text":"one"} pads to one 16-byte block, whose Base64 is 24
    // characters, so the payload is 32 + 24 = 56 characters, exactly kShortestPayload.
    return crypto::to_hex(vector) + crypto::base64_encode(ciphertext);
}

std::optional<std::string> decrypt_payload(crypto::ByteView chat_key, std::string_view payload) {
    // Anything shorter than 56 characters cannot hold the vector and one Base64 block. The key
    // length is checked because Aes256Key below is given kAes256KeySize bytes from the key's data.
    if (chat_key.size() != crypto::kAes256KeySize || payload.size() < kShortestPayload) {
        return std::nullopt;
    }
    const std::string_view vector_hex = payload.substr(0, kVectorHexDigits);
    if (!is_hex(vector_hex)) {
        return std::nullopt;
    }
    const auto vector = crypto::from_hex(vector_hex);
    const auto ciphertext = crypto::base64_decode(payload.substr(kVectorHexDigits));
    // The size check guards CbcVector, which is built from exactly kAesBlockSize bytes of the
    // decoded vector.
    if (!vector || vector->size() != crypto::kAesBlockSize || !ciphertext) {
        return std::nullopt;
    }
    const auto plaintext = crypto::aes256_cbc_decrypt(
        crypto::Aes256Key(chat_key.data(), crypto::kAes256KeySize),
        crypto::CbcVector(vector->data(), crypto::kAesBlockSize), *ciphertext);
    if (!plaintext) {
        return std::nullopt;
    }
    return std::string(plaintext->begin(), plaintext->end());
}

bool is_encrypted(const json& content) {
    if (!content.is_object()) {
        return false;
    }
    const auto found = content.find(kEncryptedField);
    return found != content.end() && found->is_string();
}

json encrypt_content(const json& content, crypto::ByteView chat_key) {
    return json{{kEncryptedField, encrypt_payload(chat_key, content.dump())}};
}

std::optional<json> decrypt_content(const json& content, crypto::ByteView chat_key) {
    // Plain contents pass through unchanged, so callers can send every record through here without
    // checking first.
    if (!is_encrypted(content)) {
        return content;
    }
    if (auto plain = decrypted_with(content, chat_key)) {
        return plain;
    }
    return refused();
}

std::optional<json> decrypt_content(const json& content,
                                    std::span<const crypto::SecureBytes> chat_keys) {
    if (!is_encrypted(content)) {
        return content;
    }
    // Returning before the loop keeps an empty key list from reaching refused() and logging.
    if (chat_keys.empty()) {
        return std::nullopt;  // nothing was tried: not a decryption error
    }
    // Keys are tried in the given order and the first success wins. decrypted_with does not log,
    // so the error line is written once after all keys fail, not once per key.
    for (const crypto::SecureBytes& chat_key : chat_keys) {
        if (auto plain = decrypted_with(content, chat_key)) {
            return plain;
        }
    }
    return refused();
}

void decrypt_records(json& records, crypto::ByteView chat_key) {
    if (!records.is_array()) {
        return;
    }
    // Records that are not objects, or that lack `content`, are skipped. A content that fails to
    // decrypt keeps its encrypted form, because the assignment only happens on success.
    for (json& record : records) {
        if (!record.is_object() || !record.contains("content")) {
            continue;
        }
        if (auto content = decrypt_content(record["content"], chat_key)) {
            record["content"] = std::move(*content);
        }
    }
}

void decrypt_records(json& records, std::span<const crypto::SecureBytes> chat_keys) {
    // With no keys nothing changes: encrypted contents stay encrypted, and plain ones are already
    // what decrypt_content would return.
    if (!records.is_array() || chat_keys.empty()) {
        return;
    }
    for (json& record : records) {
        if (!record.is_object() || !record.contains("content")) {
            continue;
        }
        if (auto content = decrypt_content(record["content"], chat_keys)) {
            record["content"] = std::move(*content);
        }
    }
}

}  // namespace corvexa::messages
