// The chat keys this device derives, kept in memory per chat: unwrapping is an RSA operation (on
// the thread pool), so a chat's key is derived once and used for its list preview, its
// conversation and everything sent into it. A key is kept together with the wrapped key it came
// from, so a chat record with another map for this device (another user, a new key pair) derives
// again. Lives on the loop.
//
// A replaced chat key leaves the messages written before it under the earlier key: each key
// derived here has its wrapped form kept in the store (`earlier_keys.h`), and `keys_for` answers
// the keys to read a chat's messages with. What is written always uses `key_for`.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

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

    // The keys to read the chat's messages with, in the order to try them: the current key (when
    // this device derives it), then the earlier keys kept for the chat that still unwrap. Empty
    // when there is none.
    Task<std::vector<crypto::SecureBytes>> keys_for(const nlohmann::json& chat);

    // Forgets one chat's key, or all of them.
    void forget(const std::string& chat_id);
    void forget_all();

  private:
    struct Derived {
        std::string wrapped;
        crypto::SecureBytes key;
    };
    Task<std::optional<crypto::SecureBytes>> unwrap(const std::string& chat_id,
                                                    const std::string& fingerprint,
                                                    const std::string& wrapped);
    Task<> remember(const std::string& chat_id, const std::string& wrapped);

    store::Store& store_;
    ThreadPool& pool_;
    std::map<std::string, Derived> derived_;
    // Earlier keys unwrapped for reading, by chat and wrapped form; nothing for a form that did
    // not unwrap, so that it is not tried again.
    std::map<std::string, std::map<std::string, std::optional<crypto::SecureBytes>>> earlier_;
};

// A chat record that replaces the stored one with another key for this device: the stored
// record's wrapped key joins the chat's earlier keys, so that the messages written before the
// replacement stay readable.
Task<> keep_replaced_key(store::Store& store, const nlohmann::json& stored,
                         const nlohmann::json& replacing);

}  // namespace corvexa::chats
