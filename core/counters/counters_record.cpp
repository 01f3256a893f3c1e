/*
 * Builds and updates the counters record as JSON. empty_counters makes an object with every name
 * from fields::kNumbers at 0, plus an empty each_chat map. merge_counters folds a service answer
 * into a record passed by value and returns the result. has_inapp_notifications reads one member
 * of a raw answer. The functions share no state.
 */
#include "counters/counters_record.h"
#include "counters/counters_fields.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace corvexa::counters {

using nlohmann::json;

namespace {

constexpr auto kCounterNames = fields::kNumbers;
constexpr std::string_view kEachChat = fields::kEachChat;

}  // namespace

json empty_counters() {
    json record = json::object();
    for (const std::string_view name : kCounterNames) {
        record[std::string(name)] = 0;
    }
    record[std::string(kEachChat)] = json::object();
    return record;
}

json merge_counters(json record, const json& answer) {
    if (!answer.is_object()) {
        return record;
    }
    // A record that is not an object, such as null, is rebuilt from empty_counters() before the
    // answer is copied in.
    if (!record.is_object()) {
        record = empty_counters();
    }
    // Top-level values overwrite the record's whatever their type, so a string or null from the
    // service replaces a number.
    for (const auto& [name, value] : answer.items()) {
        if (name != kEachChat) {
            record[name] = value;
        }
    }
    const auto each_chat = answer.find(kEachChat);
    // An each_chat that is not an object, such as null, is skipped. There is no way for an answer
    // to remove a chat id already in the record.
    if (each_chat != answer.end() && each_chat->is_object()) {
        json& entries = record[std::string(kEachChat)];
        if (!entries.is_object()) {
            entries = json::object();
        }
        for (const auto& [chat_id, entry] : each_chat->items()) {
            entries[chat_id] = entry;
        }
    }
    return record;
}

bool has_inapp_notifications(const json& answer) {
    if (!answer.is_object()) {
        return false;
    }
    const auto found = answer.find("notifications");
    if (found == answer.end()) {
        return false;
    }
    if (found->is_number()) {
        // Example: 0.5 gives true, and 0 or -1 gives false.
        return found->get<double>() > 0;
    }
    if (found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        double value = 0;
        // The whole text must parse. "2" gives true; "2x" stops early and " 2" fails on the space,
        // so both give false; "0" gives false.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && value > 0;
    }
    return false;
}

}  // namespace corvexa::counters
