// The contact lists as the service keeps them: the JSON text of a list, encrypted in passphrase
// ("pk") mode under the user's private key. Unlike the general text-encryption service, a device
// that holds no private key gets no passphrase here: the contacts never make a new key pair,
// which would replace the user's keys and leave everything wrapped for the old ones unreadable.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/task.h"
#include "base/thread_pool.h"
#include "contacts/contact_entry.h"
#include "crypto/secure_bytes.h"
#include "store/store.h"

namespace corvexa::contacts {

// The pk passphrase of the stored private key; nothing when this device holds no (usable)
// private key.
Task<std::optional<crypto::SecureBytes>> list_passphrase(store::Store& store);

// On the pool. Errors name the failing step, never the key or the contents.
Task<Result<std::string>> encrypt_list(ThreadPool& pool, crypto::SecureBytes passphrase,
                                       std::vector<ContactEntry> entries);
// A text that does not decrypt under the passphrase, or is no list, fails.
Task<Result<std::vector<ContactEntry>>> decrypt_list(ThreadPool& pool,
                                                     crypto::SecureBytes passphrase,
                                                     std::string encrypted);

// The same for a whole pile of texts in one job; fails when any of them does not decrypt.
[[nodiscard]] Result<std::vector<std::vector<ContactEntry>>> decrypt_lists(
    const crypto::SecureBytes& passphrase, std::span<const std::string> encrypted);
[[nodiscard]] Result<std::string> encrypt_entries(const crypto::SecureBytes& passphrase,
                                                  const std::vector<ContactEntry>& entries);

}  // namespace corvexa::contacts
