// What the key operations need from the rest of the core. The app makes one from its context
// when it registers the key methods; other areas (sign-in, contacts, messaging) make their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/thread_pool.h"
#include "crypto/secure_bytes.h"
#include "keys/save_file.h"
#include "net/api_context.h"

namespace corvexa::keys {

struct KeyServices {
    // The store (api.store), the REST client and the update stream (api.publish_update).
    net::ApiContext& api;
    // RSA key generation and unwrapping run here, never on the loop.
    ThreadPool& pool;
    // The web view's user agent, part of the device id (empty until the UI has started).
    std::function<std::string()> user_agent;
    // May be empty: then nothing can be saved to a file.
    SaveFilePicker save_file;
    // The device key, made on first use and kept in memory only (shared by copies).
    std::shared_ptr<std::optional<crypto::SecureBytes>> device_key =
        std::make_shared<std::optional<crypto::SecureBytes>>();
};

}  // namespace corvexa::keys
