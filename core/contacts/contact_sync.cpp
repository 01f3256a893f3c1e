/*
 * Synchronises this device's address book with the service and keeps the results in the local
 * store. `synchronise` runs fixed steps: it reads the list passphrase, fetches and decrypts the
 * combined list, appends the imported contacts, then normalises and encrypts them on
 * `services.pool` and uploads them as this device's list. It then fetches every device's list,
 * decrypts, numbers, merges and re-encrypts them on the pool, uploads the combined list, asks
 * which phones and addresses belong to users, and stores both lists. Any failed step returns
 * before the later ones, so the local store is written only after every call has succeeded.
 */
#include "contacts/contact_sync.h"

#include <nlohmann/json.hpp>

#include "base/failure.h"
#include "base/log.h"
#include "contacts/contact_merge.h"
#include "contacts/contacts_endpoints.h"
#include "contacts/list_cipher.h"
#include "net/endpoint.h"
#include "store/device_id.h"
#include "store/keys/account.h"
#include "store/keys/collections.h"

namespace corvexa::contacts {
namespace {

using nlohmann::json;
using store::Record;
namespace stored_keys = store::keys::contacts;

// A missing or non-string value gives an empty string.
Task<std::string> stored_text(store::Store& store, std::string_view key) {
    const json value = co_await store.get(Record::Account, key);
    co_return value.is_string() ? value.get<std::string>() : std::string();
}

RawContact raw_of(const ContactEntry& entry) {
    return RawContact{.name = entry.name, .phones = entry.phones, .emails = entry.emails};
}

// Step 1: the combined list as raw contacts; nothing when the service holds none or it does not
// decrypt. A failed call stops the synchronisation: going on with nothing would replace this
// device's list on the service (the people imported here) with an empty one.
Task<Result<std::vector<RawContact>>> combined_contacts(ContactsServices& services,
                                                        const crypto::SecureBytes& passphrase,
                                                        CancellationScope scope) {
    // A NoResult is handed back as it is, without logging; only errors are logged.
    Result<json> answer = co_await net::call(services.api, kCombinedContacts, nullptr, scope);
    if (answer.is_no_result()) {
        co_return NoResult{};
    }
    if (answer.is_error()) {
        log_failure(answer.error(), kCombinedLoadFailedLine);
        co_return answer.error();
    }
    std::vector<RawContact> raw;
    // A non-object answer, or one without string "data", means no combined list yet: an empty,
    // successful result.
    const json data = answer.value().is_object() ? answer.value().value("data", json()) : json();
    if (!data.is_string()) {
        co_return raw;
    }
    Result<std::vector<ContactEntry>> combined =
        co_await decrypt_list(services.pool, passphrase, data.get<std::string>());
    if (!combined.has_value()) {
        debug_log(combined.error().message, kCombinedLoadFailedLine);
        co_return raw;
    }
    // Entries become raw contacts again, so they are normalised together with the imported ones
    // using the current region.
    for (const auto& entry : combined.value()) {
        raw.push_back(raw_of(entry));
    }
    co_return raw;
}

// What a pool job gives back must be default-constructible: the results travel in optionals.
struct DeviceList {
    std::vector<ContactEntry> entries;
    std::optional<Result<std::string>> encrypted;
};

// Step 2 on the pool, with the encryption of step 3.
DeviceList normalised_device_list(const std::vector<RawContact>& raw, const std::string& region,
                                  const crypto::SecureBytes& passphrase) {
    // Only contacts from the same source are deduplicated here (normalized_contact works per
    // contact); duplicates across contacts stay until the merge.
    std::vector<ContactEntry> entries;
    for (const auto& contact : raw) {
        if (auto entry = normalized_contact(contact, region)) {
            entries.push_back(std::move(*entry));
        }
    }
    Result<std::string> encrypted = encrypt_entries(passphrase, entries);
    return DeviceList{.entries = std::move(entries), .encrypted = std::move(encrypted)};
}

struct Merged {
    std::vector<ContactEntry> entries;
    std::optional<Result<std::string>> encrypted;
};

// Steps 4 and 5 on the pool: every device's list decrypted, numbered and merged, then encrypted.
std::optional<Result<Merged>> merged_lists(const std::vector<std::string>& encrypted_lists,
                                           const crypto::SecureBytes& passphrase) {
    // An error from decrypt_lists ends the merge before anything is numbered.
    Result<std::vector<std::vector<ContactEntry>>> lists =
        decrypt_lists(passphrase, encrypted_lists);
    if (!lists.has_value()) {
        return lists.error();
    }
    // Numbering before the merge means each merged entry's id is the largest position of its
    // members, which depends on the order in which the service returned the lists.
    const std::vector<ContactEntry> all = numbered(lists.value());
    std::vector<ContactEntry> entries = merge_contacts(all);
    Result<std::string> encrypted = encrypt_entries(passphrase, entries);
    return Merged{.entries = std::move(entries), .encrypted = std::move(encrypted)};
}

// Items without string "data" are skipped silently.
std::vector<std::string> device_list_texts(const json& answer) {
    std::vector<std::string> texts;
    for (const auto& item : net::response_list(answer)) {
        if (item.is_object() && item.contains("data") && item["data"].is_string()) {
            texts.push_back(item["data"].get<std::string>());
        }
    }
    return texts;
}

Task<Result<Done>> upload(ContactsServices& services, const net::Endpoint& endpoint, json args,
                          CancellationScope scope) {
    Result<json> saved = co_await net::call(services.api, endpoint, std::move(args), scope);
    if (!saved.has_value()) {
        if (saved.is_error()) {
            log_failure(saved.error(), "contacts: saving a list failed");
        }
        co_return failure(saved);
    }
    co_return Done{};
}

}  // namespace

// The id is the stored user name, "-", and the device id, so an empty user name gives "-" followed
// by the device id.
Task<std::string> contacts_device_id(ContactsServices& services) {
    const std::string username =
        co_await stored_text(services.api.store, store::keys::account::kUsername);
    std::string user_agent = services.user_agent ? services.user_agent() : std::string();
    const std::string device =
        co_await store::load_device_id(services.api.store, std::move(user_agent));
    co_return username + "-" + device;
}

// An empty or invalid main phone gives an empty region, so only international numbers are
// accepted.
Task<std::string> national_region(store::Store& store) {
    const std::string main_phone = co_await stored_text(store, store::keys::account::kMainPhone);
    co_return phone_region(main_phone);
}

Task<ContactLists> stored_lists(store::Store& store) {
    ContactLists lists;
    const json system = co_await store.get(Record::Contacts, stored_keys::kSystem);
    const json users = co_await store.get(Record::Contacts, stored_keys::kCorvexa);
    lists.system = contact_list_from_json(system);
    lists.users = contact_list_from_json(users);
    co_return lists;
}

Task<> store_lists(store::Store& store, const ContactLists& lists) {
    // Only the lists that are present are written; an absent list leaves the stored record as it
    // was.
    if (lists.system) {
        co_await store.set(Record::Contacts, stored_keys::kSystem, to_json(*lists.system));
    }
    if (lists.users) {
        co_await store.set(Record::Contacts, stored_keys::kCorvexa, to_json(*lists.users));
    }
}

Task<> remove_lists(store::Store& store) {
    co_await store.remove(Record::Contacts, stored_keys::kSystem);
    co_await store.remove(Record::Contacts, stored_keys::kCorvexa);
}

Task<Result<SyncOutcome>> synchronise(ContactsServices& services, std::vector<RawContact> imported,
                                      CancellationScope scope) {
    // Without a passphrase, the call succeeds with key_missing set and nothing is fetched or
    // stored.
    auto passphrase = co_await list_passphrase(services.api.store);
    if (!passphrase) {
        co_return SyncOutcome{.key_missing = true};
    }

    Result<std::vector<RawContact>> raw = co_await combined_contacts(services, *passphrase, scope);
    if (!raw.has_value()) {
        co_return failure(raw);
    }
    // The imported contacts go after the combined list's contacts, so they come later in position
    // order.
    raw.value().insert(raw.value().end(), std::make_move_iterator(imported.begin()),
                       std::make_move_iterator(imported.end()));
    const std::string region = co_await national_region(services.api.store);
    // The job captures its own copies of region and passphrase and takes ownership of `raw`, so it
    // needs nothing from this frame while it runs on the pool.
    auto normalise = [raw = std::move(raw).value(), region, key = *passphrase] {
        return normalised_device_list(raw, region, key);
    };
    auto normalising = run_on_pool(services.pool, std::move(normalise));
    DeviceList device = co_await std::move(normalising);
    // An encryption failure ends the synchronisation before anything is uploaded.
    if (!device.encrypted->has_value()) {
        co_return failure(*device.encrypted);
    }

    const std::string device_id = co_await contacts_device_id(services);
    json device_args{{"device_id", device_id}, {"data", std::move(*device.encrypted).value()}};
    if (auto saved = co_await upload(services, kSaveDeviceContacts, std::move(device_args), scope);
        !saved.has_value()) {
        co_return failure(saved);
    }

    // The lists are fetched after this device's upload, so the merge works from what the service
    // now holds.
    Result<json> lists = co_await net::call(services.api, kDeviceContactLists, nullptr, scope);
    if (!lists.has_value()) {
        if (lists.is_error()) {
            log_failure(lists.error(), "contacts: loading the device lists failed");
        }
        co_return failure(lists);
    }
    auto merge = [texts = device_list_texts(lists.value()), key = *passphrase] {
        return merged_lists(texts, key);
    };
    auto merging = run_on_pool(services.pool, std::move(merge));
    // merged_lists returns a value on both of its paths, so the optional is always engaged here.
    Result<Merged> merged = *co_await std::move(merging);
    if (!merged.has_value()) {
        log_failure(merged.error(), "contacts: merging the device lists failed");
        co_return failure(merged);
    }
    if (!merged.value().encrypted->has_value()) {
        co_return failure(*merged.value().encrypted);
    }
    json combined_args{{"data", std::move(*merged.value().encrypted).value()}};
    if (auto saved =
            co_await upload(services, kSaveCombinedContacts, std::move(combined_args), scope);
        !saved.has_value()) {
        co_return failure(saved);
    }

    // The service is asked about the merged list, which covers every device, not only this one.
    const DetectionRequest asked = detection_request(merged.value().entries);
    json detect_args{{"phones", asked.phones}, {"emails", asked.emails}};
    Result<json> detected =
        co_await net::call(services.api, kDetectUsers, std::move(detect_args), scope);
    if (!detected.has_value()) {
        if (detected.is_error()) {
            log_failure(detected.error(), "contacts: detecting the users failed");
        }
        co_return failure(detected);
    }
    SyncOutcome outcome{.system = std::move(merged.value().entries),
                        .users = matched_users(asked, detected.value())};
    // Both lists are set, so both stored records are overwritten.
    const ContactLists kept{.system = outcome.system, .users = outcome.users};
    co_await store_lists(services.api.store, kept);
    co_return outcome;
}

}  // namespace corvexa::contacts
