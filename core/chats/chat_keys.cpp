/*
 * Derives and caches this device's chat keys, and keeps the wrapped forms of replaced keys so that
 * older messages stay readable. key_for checks the derived_ cache against the chat's current
 * wrapped form. On a miss it unwraps through keys::obtain_chat_key and records that form in the
 * store's earlier-keys entry. keys_for puts that current key first and adds each stored earlier
 * form that unwraps, caching the results per chat in earlier_. forget and forget_all drop both
 * in-memory caches.
 */
#include "chats/chat_keys.h"

#include "chats/chat_record.h"
#include "chats/earlier_keys.h"
#include "keys/specific_key.h"
#include "keys/stored_key_pair.h"
#include "store/keys/chats.h"

namespace corvexa::chats {
namespace {

using store::Record;
using store::keys::chat_key;
using store::keys::ChatPart;

// Adds one wrapped form to the chat's earlier-keys entry in the store. Empty ids or forms are
// ignored. The entry is written back only when remember_wrapped returns something different from
// what was read, so repeating a known form costs no write.
Task<> remember_wrapped_key(store::Store& store, const std::string& chat_id,
                            const std::string& wrapped) {
    if (chat_id.empty() || wrapped.empty()) {
        co_return;
    }
    const std::string key = chat_key(chat_id, ChatPart::EarlierKeys);
    const nlohmann::json list = co_await store.get(Record::Chats, key);
    nlohmann::json kept = remember_wrapped(list, wrapped);
    if (kept != list) {
        co_await store.set(Record::Chats, key, std::move(kept));
    }
}

}  // namespace

Task<std::optional<crypto::SecureBytes>> ChatKeys::key_for(const nlohmann::json& chat) {
    if (!chat.is_object() || !chat.contains("specific_key")) {
        co_return std::nullopt;
    }
    const std::string chat_id = chat_id_of(chat);
    const nlohmann::json specific_key = chat.at("specific_key");
    const auto fingerprint = co_await keys::own_fingerprint(store_);
    if (!fingerprint) {
        co_return std::nullopt;
    }
    const auto wrapped = keys::own_wrapped_key(specific_key, *fingerprint);
    if (!wrapped) {
        co_return std::nullopt;
    }
    // A cached key is reused only while the record still carries the same wrapped form for this
    // device; a record with a new map for this device misses here and is unwrapped again.
    if (const auto found = derived_.find(chat_id);
        found != derived_.end() && found->second.wrapped == *wrapped) {
        co_return found->second.key;
    }
    auto key = co_await keys::obtain_chat_key(store_, pool_, specific_key);
    // A failed unwrap is neither cached nor remembered, so the next call tries again; a record
    // without an id can still be unwrapped but is never cached.
    if (key && !chat_id.empty()) {
        derived_[chat_id] = Derived{.wrapped = *wrapped, .key = *key};
        co_await remember(chat_id, *wrapped);
    }
    co_return key;
}

Task<std::vector<crypto::SecureBytes>> ChatKeys::keys_for(const nlohmann::json& chat) {
    std::vector<crypto::SecureBytes> keys;
    auto current = co_await key_for(chat);
    if (current) {
        keys.push_back(std::move(*current));
    }
    // A secure chat with no specific_key still goes on, since earlier keys may be stored for it
    // even though no current key exists.
    if (!chat.is_object() || (!is_secure(chat) && !chat.contains("specific_key"))) {
        co_return keys;  // a chat without keys has no earlier ones either
    }
    const std::string chat_id = chat_id_of(chat);
    const auto fingerprint = co_await keys::own_fingerprint(store_);
    if (chat_id.empty() || !fingerprint) {
        co_return keys;
    }
    const nlohmann::json earlier =
        co_await store_.get(Record::Chats, chat_key(chat_id, ChatPart::EarlierKeys));
    std::optional<std::string> current_wrapped;
    if (chat.is_object() && chat.contains("specific_key")) {
        current_wrapped = keys::own_wrapped_key(chat.at("specific_key"), *fingerprint);
    }
    const std::vector<std::string> order = keys_to_try(current_wrapped, earlier);
    // The current form was tried above (it may not unwrap); the rest are the earlier keys.
    for (std::size_t i = current_wrapped ? 1 : 0; i < order.size(); ++i) {
        if (auto key = co_await unwrap(chat_id, *fingerprint, order[i])) {
            keys.push_back(std::move(*key));
        }
    }
    co_return keys;
}

Task<std::optional<crypto::SecureBytes>> ChatKeys::unwrap(const std::string& chat_id,
                                                          const std::string& fingerprint,
                                                          const std::string& wrapped) {
    // A failure is cached as an empty optional too, so a form that did not unwrap is not sent to
    // the pool again until forget.
    auto& known = earlier_[chat_id];
    if (const auto found = known.find(wrapped); found != known.end()) {
        co_return found->second;
    }
    // The earlier form is put in a one-entry map under this device's fingerprint, so it goes
    // through the same obtain_chat_key call as a chat's specific_key.
    nlohmann::json map{{fingerprint, wrapped}};
    auto key = co_await keys::obtain_chat_key(store_, pool_, std::move(map));
    // The chat may have been forgotten while the key was unwrapped: the entry is made again.
    earlier_[chat_id][wrapped] = key;
    co_return key;
}

Task<> ChatKeys::remember(const std::string& chat_id, const std::string& wrapped) {
    co_await remember_wrapped_key(store_, chat_id, wrapped);
}

// Only the in-memory caches are dropped; the earlier keys kept in the store stay, so a later
// keys_for unwraps them again.
void ChatKeys::forget(const std::string& chat_id) {
    derived_.erase(chat_id);
    earlier_.erase(chat_id);
}

void ChatKeys::forget_all() {
    derived_.clear();
    earlier_.clear();
}

Task<> keep_replaced_key(store::Store& store, const nlohmann::json& stored,
                         const nlohmann::json& replacing) {
    if (!stored.is_object() || !stored.contains("specific_key") || !replacing.is_object()) {
        co_return;
    }
    const auto fingerprint = co_await keys::own_fingerprint(store);
    if (!fingerprint) {
        co_return;
    }
    const auto earlier = keys::own_wrapped_key(stored.at("specific_key"), *fingerprint);
    if (!earlier) {
        co_return;
    }
    // A replacing record with no specific_key counts as a change, so the stored form is still
    // remembered.
    const auto now = replacing.contains("specific_key")
                         ? keys::own_wrapped_key(replacing.at("specific_key"), *fingerprint)
                         : std::nullopt;
    if (now != earlier) {
        co_await remember_wrapped_key(store, chat_id_of(stored), *earlier);
    }
}

}  // namespace corvexa::chats
