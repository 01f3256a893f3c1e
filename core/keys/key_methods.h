// Bridge methods of the user's keys (keys.*), for the key backup screen. No method answers
// private key material: the backup file is written by the core itself.
#pragma once

#include "bridge/method_registry.h"
#include "keys/key_services.h"

namespace corvexa::keys {

// keys.contract.json declares the methods and the update keys.reissueProgress.
void add_key_methods(bridge::MethodRegistry& registry, KeyServices services);

}  // namespace corvexa::keys
