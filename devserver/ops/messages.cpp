// Service "messages": a chat's history, one message, sending and read marks; the chat's in-app
// notifications; another user's profile. A message's content is kept as the JSON it arrived as:
// an encrypted one ({"encrypt_data": "..."}) is never looked into.
#include <charconv>
#include <string>

#include "devserver/db.h"
#include "devserver/ops/chat_access.h"
#include "devserver/ops/chat_events.h"
#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/poll_store.h"
#include "devserver/ops/services.h"
#include "devserver/profiles.h"
#include "devserver/router.h"
#include "devserver/state.h"
#include "messages/messages_endpoints.h"

namespace corvexa::devserver {
namespace {

HttpResponse history(Call& call) {
    auto& db = call.state.db;
    const Chat chat = visible_chat(call);
    const auto own = membership(db, chat.id, call.signed_in().id);
    Json messages = messages_json(db, chat.id, call.signed_in().id);
    join_polls(db, messages, call.signed_in().id);
    return ok(
        {{"data", std::move(messages)},
         {"unread", own ? unread_count(db, chat.id, call.signed_in().id, own->last_read) : 0}});
}

HttpResponse one_message(Call& call) {
    const Chat chat = visible_chat(call);
    auto message =
        message_json(call.state.db, chat.id, call.id_param("message_id"), call.signed_in().id);
    if (!message) {
        throw not_found();
    }
    join_poll(call.state.db, *message, call.signed_in().id);
    return ok(*message);
}

HttpResponse create_message(Call& call) {
    const Chat chat = posting_chat(call);
    const auto& body = body_object(call);
    const auto content = body.find("content");
    if (content == body.end() || content->is_null()) {
        throw bad_request("content", "This field is required.");
    }
    if (!content->is_object()) {
        throw bad_request("content", "Expected a message content object.");
    }
    auto& db = call.state.db;
    const auto id = add_message(db, chat.id, call.signed_in().id, *content, unix_now());
    // The author has read what they wrote (one who has just left has no read mark any more).
    raise_read_mark(db, chat.id, call.signed_in().id, id);
    Json message = *message_json(db, chat.id, id);
    join_poll(db, message, call.signed_in().id);
    message_created(call.state, chat.id, message);
    return created(message);
}

// A message id as a number or as the text of one.
std::int64_t message_id_field(const Call& call, std::string_view field) {
    const auto& body = body_object(call);
    const auto value = body.find(field);
    if (value == body.end() || value->is_null()) {
        throw bad_request(field, "This field is required.");
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (error == std::errc{} && end == text.data() + text.size()) {
            return id;
        }
    }
    throw bad_request(field, "A valid integer is required.");
}

// Read marks only rise, and only to a message of the chat.
HttpResponse last_read(Call& call) {
    const Chat chat = member_chat(call);
    const auto id = message_id_field(call, "last_message_read");
    if (!message_json(call.state.db, chat.id, id)) {
        throw bad_request("last_message_read", "No message of this chat has this id.");
    }
    const auto before = raise_read_mark(call.state.db, chat.id, call.signed_in().id, id);
    read_mark_raised(call.state, chat.id, call.signed_in().id, before);
    return ok(Json::object());
}

// There are no in-app notifications on the devserver yet: clearing a chat's always succeeds.
HttpResponse delete_chat_notifications(Call& call) {
    (void)visible_chat(call);
    return ok(Json::object());
}

HttpResponse user_profile(Call& call) {
    auto& db = call.state.db;
    const auto account = find_account_by_username(db, call.param("username"));
    if (!account) {
        throw not_found();
    }
    return ok(user_profile_json(db, *account));
}

}  // namespace

void add_messages_routes(Router& router) {
    using namespace messages;
    router.add({
        route_of(kChatHistory, Access::bearer, history),
        route_of(kOneMessage, Access::bearer, one_message),
        route_of(kCreateMessage, Access::bearer, create_message),
        route_of(kLastRead, Access::bearer, last_read),
        route_of(kDeleteChatNotifications, Access::bearer, delete_chat_notifications),
        route_of(kUserProfile, Access::open, user_profile),
    });
}

}  // namespace corvexa::devserver
