// The key backup screen's operations (/account/key-backup-management). Private key material
// stays in the core: the screen sees the public key, flags and times; "Download backup" writes
// the stored private key text to a file the person picks; "Restore from backup" takes the text of
// the file the person picked.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "keys/key_services.h"

namespace corvexa::keys {

inline constexpr std::string_view kBackupFileName = "private_key.txt";
inline constexpr std::string_view kRestoreFailedLine = "Error reading or parsing the file:";

// What the screen remembers of the server's record between its operations.
struct KeyRecordMemo {
    nlohmann::json key_id;                     // null until the record was loaded
    std::optional<std::int64_t> last_updated;  // Unix seconds
};

struct KeyBackupStatus {
    // The device id (and so the device key) is available.
    bool device_key = false;
    // Both are set only while a private key is held locally (the screen shows the keys then).
    std::optional<std::string> public_jwk;
    std::optional<std::string> fingerprint;
    bool private_key = false;
    // The backup switch: on while a private key is held and the backup flag is true.
    bool backup_on_server = false;
    std::optional<std::int64_t> last_updated;
    // "dd.MM.yyyy HH:mm:ss", empty when unknown.
    std::string last_updated_label;
};

// {deviceKey, publicKey, fingerprint, privateKey, backupOnServer, lastUpdated, lastUpdatedLabel}
[[nodiscard]] nlohmann::json status_json(const KeyBackupStatus& status);

// The screen's state from the store and the memo, without asking the server. Removes the backup
// flag when no private key is held.
Task<KeyBackupStatus> local_key_status(KeyServices& services, const KeyRecordMemo& memo);

// On entering the screen: loads the server's record, remembers its key_id and time, stores its
// public key (and its private key when present), then local_key_status.
Task<Result<KeyBackupStatus>> load_key_status(KeyServices& services, KeyRecordMemo& memo,
                                              CancellationScope scope);

// Offers the stored private key text as "private_key.txt". Value: whether a file was written
// (false when the person cancelled).
Task<Result<bool>> download_backup(KeyServices& services);

// Stores the file's text as the private key (its JSON text, as a made key is stored) when it is
// a JSON object holding an RSA-OAEP private key that belongs to the stored public key. Otherwise
// writes "Error reading or parsing the file:" with the reason to the debug log, stores nothing
// and fails.
Task<Result<KeyBackupStatus>> restore_backup(KeyServices& services, const KeyRecordMemo& memo,
                                             std::string file_text);

struct BackupSwitched {
    KeyBackupStatus status;
    bool saved_file = false;  // switching off offers the download
};

// On: stores the flag, saves the key pair, reloads the record. Off: stores the flag, deletes the
// server's private key, then offers the download so the person keeps a copy.
Task<Result<BackupSwitched>> set_backup_on_server(KeyServices& services, KeyRecordMemo& memo,
                                                  bool enabled, CancellationScope scope);

inline constexpr int kReissueSteps = 6;

// Told after each step of a reissue (1..kReissueSteps).
using ReissueProgress = std::function<void(int step)>;

// "Reissue user keys": takes the time; loads the chat keys wrapped under the current key (no
// answer: stops with an error, nothing changed); makes a new pair; re-wraps every entry; sends
// them with the new halves; then stores the new halves. The time taken first becomes the last
// update.
Task<Result<KeyBackupStatus>> reissue_keys(KeyServices& services, KeyRecordMemo& memo,
                                           ReissueProgress progress, CancellationScope scope);

}  // namespace corvexa::keys
