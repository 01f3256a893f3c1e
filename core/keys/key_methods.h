// Bridge methods of the user's keys (keys.*), for the key backup screen. No method answers
// private key material: the backup file is written by the core itself.
#pragma once

#include "bridge/method_registry.h"
#include "keys/key_services.h"

namespace corvexa::keys {

// keys.status {} -> status (key_backup.h status_json), after loading the server's record
// keys.downloadBackup {} -> {saved}: "private_key.txt" written where the person chose
// keys.restoreBackup {text} -> status, with the file's text stored as the private key
// keys.setBackup {enabled} -> status + {savedFile}
// keys.reissue {} -> status; while it runs, updates
//     {"type": "keys.reissueProgress", "step": 1..6, "steps": 6}
void add_key_methods(bridge::MethodRegistry& registry, KeyServices services);

}  // namespace corvexa::keys
