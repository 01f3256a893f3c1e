/*
 * Orders the wrapped chat keys a device keeps: add_once keeps each non-empty text once, in the
 * order first seen, and both functions skip stored entries that are not strings.
 */
#include "chats/earlier_keys.h"

#include <algorithm>

namespace corvexa::chats {
namespace {

void add_once(std::vector<std::string>& order, std::string_view wrapped) {
    if (!wrapped.empty() && std::find(order.begin(), order.end(), wrapped) == order.end()) {
        order.emplace_back(wrapped);
    }
}

}  // namespace

nlohmann::json remember_wrapped(const nlohmann::json& list, std::string_view wrapped) {
    std::vector<std::string> order;
    // Added before the stored entries, so a stored copy of it is skipped later; list ["b","a","b"]
    // with "a" gives ["a","b"].
    add_once(order, wrapped);
    if (list.is_array()) {
        for (const nlohmann::json& entry : list) {
            // Checked before each add, so it is the oldest stored entries that are cut.
            if (order.size() >= kMostEarlierKeys) {
                break;
            }
            if (entry.is_string()) {
                add_once(order, entry.get_ref<const std::string&>());
            }
        }
    }
    return order;
}

std::vector<std::string> keys_to_try(const std::optional<std::string>& current,
                                     const nlohmann::json& earlier) {
    std::vector<std::string> order;
    if (current) {
        add_once(order, *current);
    }
    // The bound is counted after the current key: 1 + 16 entries when there is one, 16 when
    // `current` is absent or empty.
    const std::size_t most = order.size() + kMostEarlierKeys;
    if (earlier.is_array()) {
        for (const nlohmann::json& entry : earlier) {
            if (order.size() >= most) {
                break;
            }
            if (entry.is_string()) {
                add_once(order, entry.get_ref<const std::string&>());
            }
        }
    }
    return order;
}

}  // namespace corvexa::chats
