/*
 * Maps a click on a push notification, or on one of its buttons, to an effect: open a link, mark a
 * chat read, or nothing. read_click first normalises the input: it parses text data, unwraps a
 * whole click event, and falls back to the data's "notificationType". push_click_effect then finds
 * the one kClickTable row matching the type and button. fill_link builds that row's route from the
 * data's fields. Call-back rows get a fresh room name from call_back_room_name, whose time and
 * random fraction come from the RoomNameSource the caller passes in.
 */
#include "push/push_click.h"
#include "base/bounded_json.h"

#include <array>
#include <chrono>
#include <cmath>
#include <random>

#include "base/log.h"
#include "net/percent_encoding.h"

namespace corvexa::push {
namespace {

using nlohmann::json;

// One row of the click table, matched by exact type and exact action; link is read only when kind
// is Link.
struct ClickRow {
    std::string_view type;
    std::string_view action;  // "" = the notification itself
    PushEffectKind kind;
    // "{field}" is the data's field; "{new_room_name}" a room name for a call back.
    std::string_view link;
};

// Shared by both incoming-call rows, so opening the notification and pressing accept lead to the
// same call.
constexpr std::string_view kCallLink = "/calls/call?from={sender}&crn={room_name}";
constexpr std::string_view kEventLink = "/events/event/{event_id}";

// Each (type, action) pair appears in exactly one row, so the scan in push_click_effect finds at
// most one match and row order does not change any result.
constexpr std::array kClickTable{
    ClickRow{"new_message", "", PushEffectKind::Link, "/chats/chat/{chat_id}"},
    ClickRow{"new_message", "new_chat_message_go_to_message", PushEffectKind::Link,
             "/chats/chat/{chat_id}#{message_id}"},
    ClickRow{"new_message", "new_chat_message_mark_as_read", PushEffectKind::MarkRead, ""},
    ClickRow{"new_comment", "", PushEffectKind::Link, "/blogs/blog/{blog_id}/post/{post_id}"},
    ClickRow{"new_comment", "new_post_comment_go_to_comment", PushEffectKind::Link,
             "/blogs/blog/{blog_id}/post/{post_id}#{comment_id}"},
    ClickRow{"new_invite_blog", "", PushEffectKind::Link, "/notifications"},
    ClickRow{"new_invite_blog", "blog_invite_accept", PushEffectKind::Link,
             "/blogs/blog/{blog_id}"},
    ClickRow{"new_invite_blog", "blog_invite_decline", PushEffectKind::None, ""},
    ClickRow{"new_invite_event", "", PushEffectKind::Link, "/notifications"},
    ClickRow{"new_invite_event", "event_invite_accept", PushEffectKind::Link, kEventLink},
    ClickRow{"new_invite_chat", "", PushEffectKind::Link, "/notifications"},
    ClickRow{"new_invite_chat", "chat_invite_accept", PushEffectKind::Link,
             "/chats/chat/{chat_id}"},
    ClickRow{"incomming_call", "", PushEffectKind::Link, kCallLink},
    ClickRow{"incomming_call", "incoming_call_accept", PushEffectKind::Link, kCallLink},
    ClickRow{"incomming_call", "incoming_call_decline", PushEffectKind::None, ""},
    ClickRow{"missed_call", "", PushEffectKind::Link, "/calls"},
    ClickRow{"missed_call", "missed_call_call_back", PushEffectKind::Link,
             "/calls/call?to={username}&crn={new_room_name}"},
    ClickRow{"missed_call", "missed_call_dismiss", PushEffectKind::None, ""},
    ClickRow{"event_will_begin", "", PushEffectKind::Link, kEventLink},
    ClickRow{"event_will_begin", "event_start_soon_go_to_event", PushEffectKind::Link, kEventLink},
    ClickRow{"event_will_begin", "event_will_begin_do_not_remind", PushEffectKind::None, ""},
    ClickRow{"event_started", "", PushEffectKind::Link, kEventLink},
    ClickRow{"event_started", "go_to_event", PushEffectKind::Link, kEventLink},
};

// A field as it goes into a link: a text as it is, a whole number in digits.
std::optional<std::string> field_text(const json& data, std::string_view name) {
    // An absent field, and any value that is not a string or a number (bool, null, array, object),
    // gives nothing, which makes the whole link fail.
    const auto found = data.find(name);
    if (found == data.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    if (found->is_number_integer()) {
        return found->dump();
    }
    // A whole float is written as an integer, so 42.0 gives "42" and not "42.0"; a fraction such
    // as 1.5 keeps the JSON spelling "1.5".
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (std::isfinite(value) && value == std::trunc(value)) {
            return std::to_string(static_cast<std::int64_t>(value));
        }
        return found->dump();
    }
    return std::nullopt;
}

// The link with its fields filled in; nothing when one is missing.
std::optional<std::string> fill_link(std::string_view pattern, const json& data,
                                     const RoomNameSource& room) {
    std::string link;
    // Walks the pattern one placeholder at a time, copying the literal text before each "{"
    // unchanged and consuming through the matching "}".
    while (!pattern.empty()) {
        const auto open = pattern.find('{');
        if (open == std::string_view::npos) {
            link.append(pattern);
            break;
        }
        const auto close = pattern.find('}', open);
        link.append(pattern.substr(0, open));
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        std::optional<std::string> value;
        // This placeholder is not read from the data: it is built from the data's "current_user"
        // field plus the injected time and randomness, so it fails when current_user is absent.
        if (name == "new_room_name") {
            const auto caller = field_text(data, "current_user");
            if (caller) {
                value = call_back_room_name(room.now_ms(), *caller, room.random_fraction());
            }
        } else {
            value = field_text(data, name);
        }
        if (!value) {
            return std::nullopt;
        }
        // Every filled value is percent-encoded, so a "/", "?" or "#" inside a field cannot add
        // path segments, a query or a fragment to the route.
        link.append(net::percent_encode(*value));
        pattern.remove_prefix(close + 1);
    }
    return link;
}

// The additional data and the button of a click, once any text has been read.
struct ReadClick {
    json data;
    std::optional<std::string> action_id;
    json notification_type;
};

std::optional<ReadClick> read_click(const PushClick& click) {
    ReadClick read{.data = click.data,
                   .action_id = click.action_id,
                   .notification_type = click.notification_type};
    // Text data is parsed as JSON; text that does not parse is logged once and yields no click at
    // all.
    if (read.data.is_string()) {
        read.data = parse_untrusted_json_or_discarded(read.data.get<std::string>());
        if (read.data.is_discarded()) {
            debug_log(kClickParseErrorLog);
            return std::nullopt;
        }
    }
    // A whole click event: its notification's additional data and its result's button.
    if (read.data.is_object() && read.data.contains("notification")) {
        // The event is moved out so read.data can be replaced by the notification's
        // additionalData; a missing or non-object notification leaves null data, which is rejected
        // below.
        const json event = std::move(read.data);
        const json& notification = event["notification"];
        read.data =
            notification.is_object() ? notification.value("additionalData", json()) : json();
        const auto result = event.find("result");
        // A button given explicitly by the caller wins over the event's result.actionId.
        if (!read.action_id && result != event.end() && result->is_object() &&
            result->contains("actionId") && (*result)["actionId"].is_string()) {
            read.action_id = (*result)["actionId"].get<std::string>();
        }
    }
    if (!read.data.is_object()) {
        return std::nullopt;
    }
    if (read.notification_type.is_null()) {
        read.notification_type = read.data.value("notificationType", json());
    }
    // An empty button id is treated like no button, so it matches the rows for the notification
    // itself.
    if (read.action_id && read.action_id->empty()) {
        read.action_id.reset();
    }
    return read;
}

std::string base36_digits(double fraction) {
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr int kMostDigits = 11;  // what a double's 52 bits give in base 36
    std::string digits;
    // Each step multiplies by 36 and takes the integer part as the next digit. The loop stops
    // after 11 digits or once the fraction is exactly used up. For 0.5: 0.5 × 36 = 18 gives "i",
    // the remainder is 0, and so a single digit comes out.
    for (int i = 0; i < kMostDigits && fraction > 0; ++i) {
        fraction *= 36;
        const auto digit = static_cast<std::size_t>(fraction);
        // Clamps the digit to "z" in case rounding ever pushes the product to 36.
        digits.push_back(kDigits[std::min<std::size_t>(digit, 35)]);
        fraction -= static_cast<double>(digit);
    }
    return digits;
}

}  // namespace

RoomNameSource real_room_name_source() {
    return RoomNameSource{
        .now_ms =
            [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            },
        .random_fraction =
            [] {
                // One generator per thread, seeded once from random_device, so concurrent clicks
                // on different threads never share generator state.
                thread_local std::mt19937_64 generator{std::random_device{}()};
                return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
            },
    };
}

std::string call_back_room_name(std::int64_t now_ms, std::string_view current_user,
                                double fraction) {
    // Only the digits from the sixth on are kept; five or fewer digits leave the last part empty.
    // For example, fraction 0.5 gives "i" and the name "call_<ms>_<user>_".
    constexpr std::size_t kSkippedDigits = 5;
    const std::string digits = base36_digits(fraction);
    return "call_" + std::to_string(now_ms) + "_" + std::string(current_user) + "_" +
           (digits.size() > kSkippedDigits ? digits.substr(kSkippedDigits) : std::string());
}

PushEffect push_click_effect(const PushClick& click, const RoomNameSource& room) {
    const auto read = read_click(click);
    // Without a readable click or a string type, the default effect (kind None) is returned.
    if (!read || !read->notification_type.is_string()) {
        return {};
    }
    const auto& type = read->notification_type.get_ref<const std::string&>();
    const std::string_view action = read->action_id ? std::string_view(*read->action_id) : "";
    for (const ClickRow& row : kClickTable) {
        if (row.type != type || row.action != action) {
            continue;
        }
        // A None row, a MarkRead row without chat_id, and a Link row with any unfilled field all
        // end in the default effect, as does a type/button pair with no row.
        switch (row.kind) {
            case PushEffectKind::None:
                return {};
            case PushEffectKind::MarkRead: {
                const auto chat_id = field_text(read->data, "chat_id");
                return chat_id ? PushEffect{.kind = PushEffectKind::MarkRead, .chat_id = *chat_id}
                               : PushEffect{};
            }
            case PushEffectKind::Link: {
                const auto link = fill_link(row.link, read->data, room);
                return link ? PushEffect{.kind = PushEffectKind::Link, .link = *link}
                            : PushEffect{};
            }
        }
    }
    return {};
}

}  // namespace corvexa::push
