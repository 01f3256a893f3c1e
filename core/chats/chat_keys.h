// The chat keys this device derives, kept in memory per chat: unwrapping is an RSA operation (on
// the thread pool), so a chat's key is derived once and used for its list preview, its
// conversation and everything sent into it. A key is kept together with the wrapped key it came
// from, so a chat record with another map for this device (another user, a new key pair) derives
// again. Lives on the loop.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/task.h"
#include "base/thread_pool.h"
#include "crypto/secure_bytes.h"
#include "store/store.h"

namespace corvexa::chats {

class ChatKeys {
  public:
    ChatKeys(store::Store& store, ThreadPool& pool) : store_(store), pool_(pool) {}

    // The chat key of a chat record (its specific_key); nothing when this device cannot derive it.
    Task<std::optional<crypto::SecureBytes>> key_for(const nlohmann::json& chat);

    // Forgets one chat's key, or all of them.
    void forget(const std::string& chat_id);
    void forget_all();

  private:
    struct Derived {
        std::string wrapped;
        crypto::SecureBytes key;
    };
    store::Store& store_;
    ThreadPool& pool_;
    std::map<std::string, Derived> derived_;
};

}  // namespace corvexa::chats
