#include "chats/chat_keys.h"

#include "chats/chat_record.h"
#include "keys/specific_key.h"
#include "keys/stored_key_pair.h"

namespace corvexa::chats {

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
    if (const auto found = derived_.find(chat_id);
        found != derived_.end() && found->second.wrapped == *wrapped) {
        co_return found->second.key;
    }
    auto key = co_await keys::obtain_chat_key(store_, pool_, specific_key);
    if (key && !chat_id.empty()) {
        derived_[chat_id] = Derived{.wrapped = *wrapped, .key = *key};
    }
    co_return key;
}

void ChatKeys::forget(const std::string& chat_id) {
    derived_.erase(chat_id);
}

void ChatKeys::forget_all() {
    derived_.clear();
}

}  // namespace corvexa::chats
