/*
 * Implements the contacts.* operations over the two local lists, the address book and the users
 * found in it. Listing returns the stored lists and synchronises only when either is missing;
 * resync removes them first; importing reads a picked file on the pool and feeds its people into
 * the synchronisation; deleting clears the service before the local lists. Resync and import check
 * list_passphrase first and, without a key, return the stored lists flagged key_missing without
 * touching anything. Adding a user changes and stores the local lists, then tries to upload the
 * address book as the combined list, keeping the local change when that upload fails.
 */
#include "contacts/contacts_service.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/failure.h"
#include "base/log.h"
#include "bridge/typed_method.h"
#include "contacts/contact_import.h"
#include "contacts/contact_search.h"
#include "contacts/contact_sync.h"
#include "contacts/contacts_endpoints.h"
#include "contacts/list_cipher.h"
#include "contacts/user_views.h"
#include "contacts/users_service.h"
#include "net/endpoint.h"
#include "store/keys/account.h"

namespace corvexa::contacts {
namespace {

using nlohmann::json;

// A locally raised error: status 0 and no body, only the message.
Error plain_error(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// An empty user name becomes absent in the view, so entries with no user behind them carry no
// username field.
api::ContactEntry entry_view(const ContactEntry& entry) {
    return api::ContactEntry{
        .name = entry.name,
        .username = entry.username.empty() ? std::nullopt : std::optional(entry.username),
        .phones = entry.phones,
        .emails = entry.emails};
}

std::vector<api::ContactEntry> entry_views(std::span<const ContactEntry> entries) {
    std::vector<api::ContactEntry> views;
    views.reserve(entries.size());
    for (const auto& entry : entries) {
        views.push_back(entry_view(entry));
    }
    return views;
}

// An absent list is shown as empty; the caller decides key_missing.
api::ContactLists lists_view(const ContactLists& lists, bool key_missing) {
    return api::ContactLists{
        .users = entry_views(lists.users.value_or(std::vector<ContactEntry>{})),
        .system = entry_views(lists.system.value_or(std::vector<ContactEntry>{})),
        .key_missing = key_missing};
}

// Without a key, synchronise stored nothing, so the answer is whatever lists were already stored,
// flagged key_missing; otherwise it is the lists the synchronisation just stored.
Task<Result<api::ContactLists>> synchronised(ContactsServices& services,
                                             std::vector<RawContact> imported,
                                             CancellationScope scope) {
    Result<SyncOutcome> outcome =
        co_await synchronise(services, std::move(imported), std::move(scope));
    if (!outcome.has_value()) {
        co_return failure(outcome);
    }
    if (outcome.value().key_missing) {
        const ContactLists stored = co_await stored_lists(services.api.store);
        co_return lists_view(stored, true);
    }
    co_return api::ContactLists{.users = entry_views(outcome.value().users),
                                .system = entry_views(outcome.value().system),
                                .key_missing = false};
}

// Runs as a pool job. The size is checked before anything is read, so a file of 20 MiB is refused
// against the 16 MiB limit without allocating a buffer for it.
struct ReadFile {
    std::filesystem::path path;

    // The file's people, or why it cannot be read (in an optional: a pool job's value must be
    // default-constructible).
    std::optional<Result<std::vector<RawContact>>> operator()() const {
        std::error_code error;
        // The error_code overload does not throw: a missing file or one whose size cannot be read
        // sets the error instead.
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error) {
            return plain_error("the file cannot be read");
        }
        if (size > kMaxImportFileBytes) {
            return plain_error("the file is too large");
        }
        std::ifstream file(path, std::ios::binary);
        // The buffer is sized to the reported length and filled in one read; if fewer bytes
        // arrive, read sets failbit and the file counts as unreadable.
        std::string text(static_cast<std::size_t>(size), '\0');
        if (!file || !file.read(text.data(), static_cast<std::streamsize>(text.size()))) {
            return plain_error("the file cannot be read");
        }
        return read_contacts_file(text);
    }
};

// Fetches the passphrase, encrypts the list on the pool and posts the cipher text as the combined
// list; the first failing step's error is returned, and a successful save's body is not used.
Task<Result<Done>> upload_combined(ContactsServices& services, std::vector<ContactEntry> system,
                                   CancellationScope scope) {
    auto passphrase = co_await list_passphrase(services.api.store);
    if (!passphrase) {
        co_return plain_error("no private key on this device");
    }
    Result<std::string> encrypted =
        co_await encrypt_list(services.pool, std::move(*passphrase), std::move(system));
    if (!encrypted.has_value()) {
        co_return failure(encrypted);
    }
    json args{{"data", std::move(encrypted).value()}};
    Result<json> saved =
        co_await net::call(services.api, kSaveCombinedContacts, std::move(args), scope);
    if (!saved.has_value()) {
        co_return failure(saved);
    }
    co_return Done{};
}

// The outcome strings of contacts.add; NotSynced, and any value outside the enum, fall through to
// "notSynced".
std::string_view outcome_name(AddOutcome outcome) {
    switch (outcome) {
        case AddOutcome::Added:
            return "added";
        case AddOutcome::Already:
            return "already";
        case AddOutcome::NotSynced:
            break;
    }
    return "notSynced";
}

}  // namespace

// Both lists must be present to skip the network; if either is absent, a full synchronisation runs
// with no imported people.
Task<Result<api::ContactLists>> list_contacts(ContactsServices& services, CancellationScope scope) {
    const ContactLists lists = co_await stored_lists(services.api.store);
    if (lists.system && lists.users) {
        co_return lists_view(lists, false);
    }
    co_return co_await synchronised(services, {}, std::move(scope));
}

Task<Result<api::ContactLists>> resync_contacts(ContactsServices& services,
                                                CancellationScope scope) {
    // Checked first: without a key the lists would be removed and never come back.
    if (!co_await list_passphrase(services.api.store)) {
        const ContactLists stored = co_await stored_lists(services.api.store);
        co_return lists_view(stored, true);
    }
    // If the synchronisation after this fails, the lists stay removed, so the next list call
    // synchronises again.
    co_await remove_lists(services.api.store);
    co_return co_await synchronised(services, {}, std::move(scope));
}

Task<Result<api::ContactsImportFile::Result>> import_contacts_file(ContactsServices& services,
                                                                   CancellationScope scope) {
    // The same guard as resync: without a key no file dialog is shown and nothing counts as
    // imported.
    if (!co_await list_passphrase(services.api.store)) {
        const ContactLists stored = co_await stored_lists(services.api.store);
        co_return api::ContactsImportFile::Result{.imported = 0, .lists = lists_view(stored, true)};
    }
    OpenFileKinds kinds{.description = "vCard and CSV files",
                        .patterns = {"*.vcf", "*.vcard", "*.csv"}};
    const auto chosen = co_await pick_open_path(services.open_file, std::move(kinds));
    // When no path comes back, nothing is imported and the current lists are returned through
    // list_contacts, which may itself synchronise.
    if (!chosen) {
        Result<api::ContactLists> lists = co_await list_contacts(services, std::move(scope));
        if (!lists.has_value()) {
            co_return failure(lists);
        }
        co_return api::ContactsImportFile::Result{.imported = 0, .lists = std::move(lists).value()};
    }
    auto reading = run_on_pool(services.pool, ReadFile{*chosen});
    // Every path of ReadFile returns a value, so dereferencing the job's optional is always
    // defined.
    Result<std::vector<RawContact>> people = *co_await std::move(reading);
    if (!people.has_value()) {
        co_return failure(people);
    }
    const std::string region = co_await national_region(services.api.store);
    // Counts only the people normalized_contact accepts in the user's region: a file of 5 people
    // of whom 2 are rejected reports 3 imported. The synchronisation receives all 5 and normalises
    // them itself.
    std::int64_t imported = 0;
    for (const auto& person : people.value()) {
        imported += normalized_contact(person, region) ? 1 : 0;
    }
    Result<api::ContactLists> lists =
        co_await synchronised(services, std::move(people).value(), std::move(scope));
    if (!lists.has_value()) {
        co_return failure(lists);
    }
    co_return api::ContactsImportFile::Result{.imported = imported,
                                              .lists = std::move(lists).value()};
}

// Uploads only the stored address book as the combined list; the users list is not part of the
// backup.
Task<Result<Done>> upload_backup(ContactsServices& services, CancellationScope scope) {
    ContactLists lists = co_await stored_lists(services.api.store);
    if (!lists.system) {
        co_return plain_error("the contacts were never synchronised");
    }
    co_return co_await upload_combined(services, std::move(*lists.system), std::move(scope));
}

// The service is cleared first; the local lists are removed only after it reports success, so a
// failed call leaves both sides as they were.
Task<Result<Done>> delete_all_contacts(ContactsServices& services, CancellationScope scope) {
    Result<json> deleted = co_await net::call(services.api, kDeleteAllContacts, nullptr, scope);
    if (!deleted.has_value()) {
        co_return failure(deleted);
    }
    co_await remove_lists(services.api.store);
    co_return Done{};
}

// No network: absent lists are searched as empty, and each list is searched on its own with the
// same text.
Task<api::ContactsSearch::Result> search_contacts(ContactsServices& services, std::string text) {
    const ContactLists lists = co_await stored_lists(services.api.store);
    const auto users = lists.users.value_or(std::vector<ContactEntry>{});
    const auto system = lists.system.value_or(std::vector<ContactEntry>{});
    co_return api::ContactsSearch::Result{.users = entry_views(search_entries(users, text)),
                                          .system = entry_views(search_entries(system, text))};
}

Task<Result<api::ContactsAdd::Result>> add_contact(ContactsServices& services, std::string username,
                                                   CancellationScope scope) {
    if (username.empty()) {
        co_return bridge::invalid_param("username");
    }
    // The profile record is loaded first, so an unknown or unreachable user fails the call before
    // any list is read.
    Result<json> record = co_await load_profile_record(services, username, false, scope);
    if (!record.has_value()) {
        co_return failure(record);
    }
    UserToAdd user = user_of_profile(record.value());
    // The requested user name is used, whatever the record holds.
    user.username = username;
    ContactLists lists = co_await stored_lists(services.api.store);
    // add_user changes the lists in place; Already and NotSynced leave them as they were, so
    // nothing is stored or uploaded then.
    const AddOutcome outcome = add_user(lists, user);
    if (outcome == AddOutcome::Added) {
        co_await store_lists(services.api.store, lists);
        // Only the address book is uploaded; when it is absent there is nothing to back up.
        if (lists.system) {
            // Kept locally either way; the next synchronisation uploads it again.
            if (auto uploaded = co_await upload_combined(services, *lists.system, scope);
                uploaded.is_error()) {
                log_failure(uploaded.error(), "contacts: uploading the address book failed");
            }
        }
    }
    co_return api::ContactsAdd::Result{.outcome = std::string(outcome_name(outcome))};
}

}  // namespace corvexa::contacts
