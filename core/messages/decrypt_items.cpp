/*
 * Decrypts, in place and one record at a time, each object record that has a specific_key and an
 * encrypted content, awaiting the chat key derived from that map before moving on; a non-array is
 * returned as it came.
 */
#include "messages/decrypt_items.h"

#include "keys/specific_key.h"
#include "messages/secure_content.h"

namespace corvexa::messages {

Task<nlohmann::json> decrypt_items(store::Store& store, ThreadPool& pool, nlohmann::json records) {
    if (!records.is_array()) {
        co_return records;
    }
    for (nlohmann::json& record : records) {
        if (!record.is_object() || !record.contains("specific_key") ||
            !is_encrypted(record.value("content", nlohmann::json()))) {
            continue;
        }
        nlohmann::json specific_key = record["specific_key"];
        const auto key = co_await keys::obtain_chat_key(store, pool, std::move(specific_key));
        // A key that is not obtained, or a content that does not decrypt, leaves that record
        // encrypted.
        if (!key) {
            continue;
        }
        if (auto content = decrypt_content(record["content"], *key)) {
            record["content"] = std::move(*content);
        }
    }
    co_return records;
}

}  // namespace corvexa::messages
