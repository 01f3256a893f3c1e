/*
 * Runs the key backup screen's operations over the local store, the key service and the worker
 * pool. A KeyRecordMemo carries the server's key_id and last update time between calls:
 * load_key_status resets and refills it, and key_id_of fills it lazily for the switch and reissue
 * paths. Disk writes, key generation and re-wrapping run as pool jobs, so the loop never waits on
 * them. Every successful operation ends by recomputing the screen state with local_key_status from
 * what the store now holds.
 */
#include "keys/key_backup.h"
#include "base/bounded_json.h"

#include <chrono>

#include "base/log.h"
#include "crypto/jwk.h"
#include "crypto/key_fingerprint.h"
#include "keys/key_calls.h"
#include "keys/key_pair.h"
#include "keys/last_update_label.h"
#include "keys/rewrap.h"
#include "keys/stored_key_pair.h"
#include "keys/text_encryption_service.h"
#include "store/keys/account.h"

namespace corvexa::keys {
namespace {

using nlohmann::json;
namespace account = store::keys::account;

// A backup holds one JWK: a few kilobytes, two levels deep. Anything far past that is refused
// before it is parsed.
constexpr JsonLimits kBackupFileLimits{.max_depth = 16, .max_bytes = 256U * 1024U};

// Errors made here carry status 0 and a null body; only the message says what went wrong.
Error failure(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// Unix seconds, the same unit as KeyRecordMemo::last_updated.
std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes the backup file on the pool: the loop never waits on the disk. (Pool jobs give values
// that can be default-made, hence the optional.)
struct WriteBackupFile {
    std::filesystem::path path;
    std::string text;
    // The job's value is always engaged, which is why download_backup dereferences it right after
    // the await.
    std::optional<Result<Done>> operator()() const { return write_private_text_file(path, text); }
};

// Whether the private JWK belongs to the stored public key (same "n" and "e").
bool same_key(const nlohmann::ordered_json& private_jwk, const json& public_jwk) {
    // A member matches only when it is a string in both objects with equal text. A missing or
    // non-string member on either side counts as a mismatch, so two keys that both lack "n" never
    // match.
    const auto member = [&](const char* name) {
        const auto found = private_jwk.find(name);
        return found != private_jwk.end() && found->is_string() && public_jwk.contains(name) &&
               public_jwk[name].is_string() &&
               found->get_ref<const std::string&>() ==
                   public_jwk[name].get_ref<const std::string&>();
    };
    // Only the RSA public parts are compared, so a private JWK with extra members still matches.
    return member("n") && member("e");
}

// Why the text cannot be restored, or nothing when it can.
std::optional<std::string> restore_refusal(const nlohmann::ordered_json& parsed,
                                           const std::optional<std::string>& public_jwk) {
    // A parse that failed or was refused for size or depth arrives as a discarded value from
    // restore_backup, so all such files end here.
    if (parsed.is_discarded() || !parsed.is_object()) {
        return "the file does not hold a JSON object";
    }
    // Dumped and parsed again to hand the ordered value to the reader, which takes plain json.
    // Member order plays no part in the check.
    const auto key = crypto::read_private_jwk(json::parse(parsed.dump()));
    if (const auto* refused = std::get_if<crypto::KeyRefusal>(&key)) {
        return "the file does not hold a usable RSA-OAEP private key: " + refused->reason;
    }
    // With no stored public key, any usable private key is accepted.
    if (public_jwk) {
        // A stored public key text that no longer parses also refuses the restore.
        const auto stored = crypto::parse_jwk_text(json(*public_jwk));
        if (!stored || !same_key(parsed, *stored)) {
            return "the key does not belong to the stored public key";
        }
    }
    return std::nullopt;
}

// Answers from the memo once it holds a key_id, so only the first call after load_key_status
// resets the memo asks the server. A fetch here also refreshes last_updated.
Task<Result<json>> key_id_of(KeyServices& services, KeyRecordMemo& memo, CancellationScope scope) {
    if (!memo.key_id.is_null()) {
        co_return memo.key_id;
    }
    Result<std::optional<ServerKeyRecord>> record =
        co_await fetch_server_key_record(services.api, std::move(scope));
    if (record.is_no_result()) {
        co_return NoResult{};
    }
    if (record.is_error()) {
        co_return record.error();
    }
    // A missing record, or one with a null key_id, is an error here. In load_key_status, by
    // contrast, having no record is a normal state.
    if (!record.value() || record.value()->key_id.is_null()) {
        co_return failure("the server holds no key record");
    }
    memo.key_id = record.value()->key_id;
    memo.last_updated = record.value()->last_updated;
    co_return memo.key_id;
}

struct NewKeyPair {
    crypto::RsaPrivateKey key;
    KeyPairTexts texts;
};

// Key generation and the JWK export are slow, so reissue_keys runs this as a pool job.
NewKeyPair make_new_key_pair() {
    crypto::RsaPrivateKey key = crypto::generate_rsa_key();
    KeyPairTexts texts = key_pair_texts(key);
    return NewKeyPair{.key = std::move(key), .texts = std::move(texts)};
}

struct RewrapForNewKey {
    json keys;
    std::string current_private_jwk;
    crypto::RsaPublicKey next;
    std::optional<Result<json>> operator()() const {
        // The import happens inside the job, which keeps it off the loop too. A stored text that
        // cannot be imported fails the reissue before anything is sent.
        const auto current = import_private_key_text(current_private_jwk);
        if (!current) {
            return Error{
                .status = 0, .message = "the stored private key cannot be used", .body = nullptr};
        }
        // Each wrapped entry is unwrapped under the current key and wrapped again under the new
        // public key; a failure comes back as this job's Result.
        return rewrap_symmetric_keys(keys, *current, next);
    }
};

}  // namespace

Task<KeyBackupStatus> local_key_status(KeyServices& services, const KeyRecordMemo& memo) {
    store::Store& store = services.api.store;
    KeyBackupStatus status;
    const std::string id = co_await device_id(services);
    // The device key counts as present whenever device_id gives a non-empty id.
    status.device_key = !id.empty();
    status.last_updated = memo.last_updated;
    if (memo.last_updated) {
        status.last_updated_label = last_update_label(*memo.last_updated);
    }
    const auto private_jwk = co_await load_private_key_text(store);
    if (!private_jwk) {
        // Without a local private key the switch cannot be on, so a leftover flag is dropped. The
        // public key and fingerprint stay unset in that case.
        co_await store.remove(store::Record::Account, account::kStoreKeyBackupOnServer);
        co_return status;
    }
    status.private_key = true;
    status.public_jwk = co_await load_public_key_text(store);
    if (status.public_jwk) {
        status.fingerprint = crypto::key_fingerprint(json(*status.public_jwk));
    }
    const json flag = co_await store.get(store::Record::Account, account::kStoreKeyBackupOnServer);
    // A missing or non-boolean flag reads as off.
    status.backup_on_server = flag.is_boolean() && flag.get<bool>();
    co_return status;
}

Task<Result<KeyBackupStatus>> load_key_status(KeyServices& services, KeyRecordMemo& memo,
                                              CancellationScope scope) {
    Result<std::optional<ServerKeyRecord>> record =
        co_await fetch_server_key_record(services.api, std::move(scope));
    if (record.is_no_result()) {
        co_return NoResult{};
    }
    if (record.is_error()) {
        co_return record.error();
    }
    // The memo is cleared before it is filled, so a user without a server record ends with a null
    // key_id and no time, even if an earlier load set them. A failed fetch returns above and
    // leaves the old memo untouched.
    memo = KeyRecordMemo{};
    if (record.value()) {
        memo.key_id = record.value()->key_id;
        memo.last_updated = record.value()->last_updated;
        co_await adopt_server_key_record(services.api.store, std::move(*record.value()));
    }
    co_return co_await local_key_status(services, memo);
}

Task<Result<bool>> download_backup(KeyServices& services) {
    auto text = co_await load_private_key_text(services.api.store);
    if (!text) {
        co_return failure("no private key is stored");
    }
    std::string suggested_name(kBackupFileName);
    const auto chosen = co_await pick_save_path(services.save_file, std::move(suggested_name));
    if (!chosen) {
        // A cancelled picker is a success with false, not an error.
        co_return false;
    }
    WriteBackupFile write{.path = *chosen, .text = std::move(*text)};
    auto writing = run_on_pool(services.pool, std::move(write));
    const std::optional<Result<Done>> written = co_await std::move(writing);
    if (written->is_error()) {
        co_return written->error();
    }
    co_return true;
}

Task<Result<KeyBackupStatus>> restore_backup(KeyServices& services, const KeyRecordMemo& memo,
                                             std::string file_text) {
    // The limits refuse oversized or deeply nested text before any parsing. Any refused or
    // malformed parse becomes a discarded value, which restore_refusal reports as not holding a
    // JSON object.
    const auto parsed =
        parse_untrusted_ordered_json(file_text, kBackupFileLimits)
            .value_or(nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded));
    const auto public_jwk = co_await load_public_key_text(services.api.store);
    if (const auto refusal = restore_refusal(parsed, public_jwk)) {
        // The reason only: the file's text may be key material.
        debug_log(*refusal, kRestoreFailedLine);
        co_return failure(*refusal);
    }
    // The file's JSON text, in its own member order: a downloaded backup comes back unchanged.
    co_await store_private_key_text(services.api.store, parsed.dump());
    co_return co_await local_key_status(services, memo);
}

Task<Result<BackupSwitched>> set_backup_on_server(KeyServices& services, KeyRecordMemo& memo,
                                                  bool enabled, CancellationScope scope) {
    store::Store& store = services.api.store;
    // The flag is stored first and stays set even if a call below fails or is cancelled.
    co_await store.set(store::Record::Account, account::kStoreKeyBackupOnServer, enabled);
    if (enabled) {
        // scope is passed by copy rather than moved because load_key_status needs it afterwards.
        const Result<Done> saved = co_await save_key_pair(services.api, scope);
        if (saved.is_no_result()) {
            co_return NoResult{};
        }
        if (saved.is_error()) {
            co_return saved.error();
        }
        Result<KeyBackupStatus> status = co_await load_key_status(services, memo, scope);
        if (!status.has_value()) {
            // NoResult passes through as NoResult; only a real error is carried over.
            co_return status.is_error() ? Result<BackupSwitched>(status.error()) : NoResult{};
        }
        co_return BackupSwitched{.status = std::move(status).value(), .saved_file = false};
    }

    // The delete call needs the record's key_id, so it comes from the memo or from one fetch.
    const Result<json> key_id = co_await key_id_of(services, memo, scope);
    if (!key_id.has_value()) {
        co_return key_id.is_error() ? Result<BackupSwitched>(key_id.error()) : NoResult{};
    }
    const Result<Done> deleted =
        co_await delete_server_private_key(services.api, key_id.value(), std::move(scope));
    if (!deleted.has_value()) {
        co_return deleted.is_error() ? Result<BackupSwitched>(deleted.error()) : NoResult{};
    }
    // The server's copy is gone: offer the file so the person keeps one.
    const Result<bool> saved = co_await download_backup(services);
    // If the download then fails, its error is returned, but the server copy has already been
    // deleted.
    if (saved.is_error()) {
        co_return saved.error();
    }
    // The memo is not reloaded here; the status keeps the time that key_id_of or an earlier load
    // left in it.
    KeyBackupStatus status = co_await local_key_status(services, memo);
    co_return BackupSwitched{.status = std::move(status), .saved_file = saved.value()};
}

Task<Result<KeyBackupStatus>> reissue_keys(KeyServices& services, KeyRecordMemo& memo,
                                           ReissueProgress progress, CancellationScope scope) {
    const auto tell = [&progress](int step) {
        if (progress) {
            progress(step);
        }
    };
    // The time is taken before any call, so the recorded update is the start of the reissue, not
    // its end.
    const std::int64_t started = unix_now();
    tell(1);

    const Result<json> key_id = co_await key_id_of(services, memo, scope);
    if (!key_id.has_value()) {
        co_return key_id.is_error() ? Result<KeyBackupStatus>(key_id.error()) : NoResult{};
    }
    Result<json> keys = co_await fetch_symmetric_keys(services.api, key_id.value(), scope);
    if (keys.is_no_result()) {
        // Unlike the other calls, NoResult here becomes an error rather than a silent stop.
        co_return failure("the symmetric keys could not be loaded");
    }
    if (keys.is_error()) {
        co_return keys.error();
    }
    tell(2);

    // Checked before a pair is generated, so a missing local key fails without spending time on
    // key generation.
    auto current_private_jwk = co_await load_private_key_text(services.api.store);
    if (!current_private_jwk) {
        co_return failure("no private key is stored");
    }
    auto making = run_on_pool(services.pool, make_new_key_pair);
    NewKeyPair next = co_await std::move(making);
    tell(3);

    RewrapForNewKey rewrap{.keys = std::move(keys).value(),
                           .current_private_jwk = std::move(*current_private_jwk),
                           .next = crypto::public_half(next.key)};
    auto rewrapping = run_on_pool(services.pool, std::move(rewrap));
    std::optional<Result<json>> rewrapped = co_await std::move(rewrapping);
    if (rewrapped->is_error()) {
        co_return rewrapped->error();
    }
    tell(4);
    // This is the last point where cancellation stops the reissue. Past it the server is updated,
    // and the scope then only governs that one call.
    if (scope.cancelled()) {
        co_return NoResult{};
    }

    // next.texts is copied into the call, not moved, because store_key_pair needs it afterwards.
    const Result<Done> updated = co_await update_symmetric_keys(
        services.api, key_id.value(), std::move(*rewrapped).value(), next.texts, scope);
    if (!updated.has_value()) {
        co_return updated.is_error() ? Result<KeyBackupStatus>(updated.error()) : NoResult{};
    }
    tell(5);

    // The server holds the new key now: the new halves are stored whatever happens to the screen.
    co_await store_key_pair(services.api.store, std::move(next.texts));
    // Set only after the new halves are stored; key_id is left as it was.
    memo.last_updated = started;
    tell(6);
    co_return co_await local_key_status(services, memo);
}

}  // namespace corvexa::keys
