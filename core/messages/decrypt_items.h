// Records met outside their chat (bookmarked messages, forwarded items, secure posts) carry
// their own key map in `specific_key`: each such record's content is decrypted with the key
// derived from it (one unwrap per record, on the pool). Records without a map, or whose key
// this device cannot derive, keep their content.
#pragma once

#include <nlohmann/json.hpp>

#include "base/task.h"
#include "base/thread_pool.h"
#include "store/store.h"

namespace corvexa::messages {

Task<nlohmann::json> decrypt_items(store::Store& store, ThreadPool& pool, nlohmann::json records);

}  // namespace corvexa::messages
