// What a click on a push notification (or on one of its buttons) does: open a link through the
// UI's push-link holder, mark a chat read, or nothing.
//
// | type               | button (none: the notification itself)  | effect | | "new_message"      |
// none                                    | /chats/chat/{chat_id}               | | |
// "new_chat_message_go_to_message"        | /chats/chat/{chat_id}#{message_id}  | | |
// "new_chat_message_mark_as_read"         | mark chat {chat_id} read            | | "new_comment"
// | none                                    | /blogs/blog/{blog_id}/post/{post_id}| | |
// "new_post_comment_go_to_comment"        | the same + #{comment_id}            | |
// "new_invite_blog"  | none / "blog_invite_accept"             | /notifications /
// /blogs/blog/{blog_id} | |                    | "blog_invite_decline"                   | nothing
// | | "new_invite_event" | none / "event_invite_accept"            | /notifications /
// /events/event/{event_id} | | "new_invite_chat"  | none / "chat_invite_accept"             |
// /notifications / /chats/chat/{chat_id} | | "incomming_call"   | none or "incoming_call_accept" |
// /calls/call?from={sender}&crn={room_name} | |                    | "incoming_call_decline" |
// nothing                             | | "missed_call"      | none | /calls | | |
// "missed_call_call_back"                 | /calls/call?to={username}&crn=<new room> | | |
// "missed_call_dismiss"                   | nothing                             | |
// "event_will_begin" | none or "event_start_soon_go_to_event"  | /events/event/{event_id} | | |
// "event_will_begin_do_not_remind"        | nothing                             | | "event_started"
// | none or "go_to_event"                   | /events/event/{event_id}            | Any other
// combination, or a row whose field is missing, does nothing. The call type is spelled
// "incomming_call". Values are percent-encoded where they go into a link.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvexa::push {

struct PushClick {
    // The notification's type; when absent (null), the data's "notificationType".
    nlohmann::json notification_type;
    // The pressed button; none (or "") when the notification itself was clicked.
    std::optional<std::string> action_id;
    // The notification's additional data: an object, or JSON text. Text holding a whole click
    // event ({"notification": {"additionalData": ...}, "result": {"actionId": ...}}) is read as
    // one.
    nlohmann::json data;
};

enum class PushEffectKind { None, Link, MarkRead };

struct PushEffect {
    PushEffectKind kind = PushEffectKind::None;
    std::string link;     // Link: the route to open
    std::string chat_id;  // MarkRead: the chat
    bool operator==(const PushEffect&) const = default;
};

// Where a new room name for a call back gets its time and randomness (tests fix them).
struct RoomNameSource {
    std::function<std::int64_t()> now_ms;
    std::function<double()> random_fraction;  // in [0, 1)
};

[[nodiscard]] RoomNameSource real_room_name_source();

inline constexpr std::string_view kClickParseErrorLog = "Error during parsing push_event_data";

// The effect of a click. Data that is malformed JSON text writes kClickParseErrorLog to the
// debug log and does nothing.
[[nodiscard]] PushEffect push_click_effect(const PushClick& click, const RoomNameSource& room);

// "call_", the time in ms, "_", the calling user, "_" and the base-36 digits of `fraction` from
// the sixth on: the third "_"-separated part is the caller.
[[nodiscard]] std::string call_back_room_name(std::int64_t now_ms, std::string_view current_user,
                                              double fraction);

}  // namespace corvexa::push
