// The earlier keys of a chat: when a chat's key is replaced, the messages written before stay
// encrypted with the key they were written with. A device keeps the wrapped forms of the keys
// it has derived for a chat (this device's map entries, never a key in the clear) under
// `stored_chats_chat_{id}_earlier_keys`, newest first and bounded, and reads a message with the
// current key first, then with the earlier ones. Plain functions on the list, no I/O.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvexa::chats {

// How many wrapped forms a chat keeps; the oldest go first.
inline constexpr std::size_t kMostEarlierKeys = 16;

// The list with `wrapped` as its newest entry: any earlier copy of it removed, entries that are
// not non-empty texts dropped, at most kMostEarlierKeys kept. An empty `wrapped` changes nothing
// but the clean-up.
[[nodiscard]] nlohmann::json remember_wrapped(const nlohmann::json& list, std::string_view wrapped);

// The wrapped forms to unwrap, in the order to try them: the current one first (when there is
// one), then the stored ones newest first, each once, at most 1 + kMostEarlierKeys.
[[nodiscard]] std::vector<std::string> keys_to_try(const std::optional<std::string>& current,
                                                   const nlohmann::json& earlier);

}  // namespace corvexa::chats
