/*
 * Turns contact lists into passphrase-mode cipher text and back, with a passphrase taken from the
 * stored private JWK. The blocking work, serialising and encrypting or decrypting and parsing,
 * lives in encrypt_entries and decrypt_one; encrypt_list and decrypt_list run one of them as a
 * pool job, and decrypt_lists applies decrypt_one to many texts in a single call. Errors carry
 * only a fixed message naming the step.
 */
#include "contacts/list_cipher.h"

#include <nlohmann/json.hpp>

#include "crypto/jwk.h"
#include "crypto/text_encryption.h"
#include "keys/stored_key_pair.h"

namespace corvexa::contacts {
namespace {

Error list_error(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// Decrypts one text, then parses it without exceptions and turns the JSON into entries; each step
// has its own error message.
Result<std::vector<ContactEntry>> decrypt_one(const crypto::SecureBytes& passphrase,
                                              const std::string& encrypted) {
    Result<std::string> text =
        crypto::decrypt_text(encrypted, crypto::TextKeyMode::Passphrase, passphrase);
    if (!text.has_value()) {
        return list_error("a contact list does not decrypt");
    }
    // With allow_exceptions false, text that is not JSON yields a discarded value instead of
    // throwing; that value goes on to contact_list_from_json.
    auto list = contact_list_from_json(nlohmann::json::parse(text.value(), nullptr, false));
    if (!list) {
        return list_error("a decrypted contact list is no list");
    }
    return std::move(*list);
}

}  // namespace

// Any missing step gives nothing: no stored private key text, text that does not parse as a JWK,
// or a JWK without a pk passphrase.
Task<std::optional<crypto::SecureBytes>> list_passphrase(store::Store& store) {
    const auto private_jwk = co_await keys::load_private_key_text(store);
    const auto jwk =
        private_jwk ? crypto::parse_jwk_text(nlohmann::json(*private_jwk)) : std::nullopt;
    const auto passphrase = jwk ? crypto::pk_passphrase(*jwk) : std::nullopt;
    if (!passphrase) {
        co_return std::nullopt;
    }
    co_return crypto::SecureBytes(passphrase->begin(), passphrase->end());
}

Result<std::string> encrypt_entries(const crypto::SecureBytes& passphrase,
                                    const std::vector<ContactEntry>& entries) {
    // A name read from a file in another encoding is no UTF-8: its bad bytes become U+FFFD
    // rather than failing the whole list.
    const std::string text =
        to_json(entries).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Result<std::string> encrypted =
        crypto::encrypt_text(text, crypto::TextKeyMode::Passphrase, passphrase);
    if (!encrypted.has_value()) {
        return list_error("the contact list cannot be encrypted");
    }
    return encrypted;
}

// All or nothing: the first text that fails returns its error and drops the lists decoded so far;
// an empty span gives an empty vector.
Result<std::vector<std::vector<ContactEntry>>> decrypt_lists(
    const crypto::SecureBytes& passphrase, std::span<const std::string> encrypted) {
    std::vector<std::vector<ContactEntry>> lists;
    for (const auto& text : encrypted) {
        Result<std::vector<ContactEntry>> list = decrypt_one(passphrase, text);
        if (!list.has_value()) {
            return list.error();
        }
        lists.push_back(std::move(list).value());
    }
    return lists;
}

Task<Result<std::string>> encrypt_list(ThreadPool& pool, crypto::SecureBytes passphrase,
                                       std::vector<ContactEntry> entries) {
    // A pool job's value must be default-constructible.
    auto work = [passphrase = std::move(passphrase), entries = std::move(entries)] {
        return std::optional(encrypt_entries(passphrase, entries));
    };
    auto job = run_on_pool(pool, std::move(work));
    // The job's lambda always builds an engaged optional, so this dereference is always defined.
    co_return *co_await std::move(job);
}

Task<Result<std::vector<ContactEntry>>> decrypt_list(ThreadPool& pool,
                                                     crypto::SecureBytes passphrase,
                                                     std::string encrypted) {
    auto work = [passphrase = std::move(passphrase), encrypted = std::move(encrypted)] {
        return std::optional(decrypt_one(passphrase, encrypted));
    };
    auto job = run_on_pool(pool, std::move(work));
    co_return *co_await std::move(job);
}

}  // namespace corvexa::contacts
