// Service "polls": polls in a chat, voting, results, answer options and the user's polls of a
// chat. A poll reaches the conversation through a poll message (content {text, poll: id}); every
// change of a poll sends its messages again on the members' `messages` sockets, each member's
// copy with that member's own `voted_for`.
#include <string>
#include <vector>

#include "devserver/call.h"
#include "devserver/db.h"
#include "devserver/ops/chat_access.h"
#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/poll_store.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"
#include "polls/polls_endpoints.h"

namespace corvexa::devserver {
namespace {

// The channel poll_changed sends on, so members get the refreshed poll messages on their
// `messages` sockets.
constexpr std::string_view kMessagesChannel = "messages";

// A missing member and a JSON null both answer 400 "This field is required.", so callers never see
// null. The reference returned points into the call's body object.
const Json& field(const Call& call, std::string_view name) {
    const auto& body = body_object(call);
    const auto found = body.find(name);
    if (found == body.end() || found->is_null()) {
        throw bad_request(name, "This field is required.");
    }
    return *found;
}

// Only JSON strings pass: a number such as 5 is refused, not converted to "5".
std::string text_field(const Call& call, std::string_view name) {
    const Json& value = field(call, name);
    if (!value.is_string()) {
        throw bad_request(name, "Not a valid string.");
    }
    return value.get<std::string>();
}

// Only JSON booleans pass: 0, 1 or "true" are refused.
bool bool_field(const Call& call, std::string_view name) {
    const Json& value = field(call, name);
    if (!value.is_boolean()) {
        throw bad_request(name, "Must be a valid boolean.");
    }
    return value.get<bool>();
}

// True for empty text and for text made only of spaces, tabs, CR and LF; " \t" is blank, " a" is
// not. Other whitespace, such as a form feed, counts as content.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The poll named by {poll_id} in a chat the caller is a member of; 404 otherwise.
Poll member_poll(Call& call) {
    auto& db = call.state.db;
    auto poll = find_poll(db, call.id_param("poll_id"));
    // A poll in a chat the caller is not in answers the same 404 as a poll that does not exist.
    if (!poll || !membership(db, poll->chat_id, call.signed_in().id)) {
        throw not_found();
    }
    return std::move(*poll);
}

// Options and deletion: the poll's creator or the chat's.
Poll managed_poll(Call& call) {
    // Membership is checked first, so a non-member gets 404 before any 403.
    Poll poll = member_poll(call);
    const auto chat = find_chat(call.state.db, poll.chat_id);
    const auto caller = call.signed_in().id;
    // The poll's creator always passes, even when the chat is gone; anyone else needs the chat to
    // exist and to have created it.
    if (poll.creator_id != caller && (!chat || chat->creator_id != caller)) {
        throw ApiError(403, detail_error("Only the chat's creator may change this poll.",
                                         "permission_denied"));
    }
    return poll;
}

// The poll's messages go out again, each member's copy with their own votes.
void poll_changed(State& state, std::int64_t chat_id, std::int64_t poll_id) {
    // A poll that no message names sends nothing. Otherwise every member gets one send per
    // message, so 3 members and 2 messages make 6 sends.
    const auto messages = poll_message_ids(state.db, chat_id, poll_id);
    if (messages.empty()) {
        return;
    }
    for (const std::int64_t member : member_ids(state.db, chat_id)) {
        for (const std::int64_t message_id : messages) {
            // The message is rebuilt for each member because join_poll writes that member's own
            // voted_for into it; a message that no longer exists is skipped.
            auto message = message_json(state.db, chat_id, message_id);
            if (!message) {
                continue;
            }
            join_poll(state.db, *message, member);
            state.channels.send_to_account(kMessagesChannel, member, *message);
        }
    }
}

HttpResponse create(Call& call) {
    auto& db = call.state.db;
    const Json& chat_field = field(call, "chat");
    std::int64_t chat_id = 0;
    // chat may be an integer or a numeric string. std::stoll reads leading digits, so "12abc"
    // gives 12, while "abc" or an out-of-range number throws and answers the pk error.
    if (chat_field.is_number_integer()) {
        chat_id = chat_field.get<std::int64_t>();
    } else if (chat_field.is_string()) {
        try {
            chat_id = std::stoll(chat_field.get<std::string>());
        } catch (const std::exception&) {
            throw bad_request("chat", "Invalid pk - object does not exist.");
        }
    } else {
        throw bad_request("chat", "Incorrect type.");
    }
    const auto chat = find_chat(db, chat_id);
    // An unknown chat and a chat the caller is not in both answer the same pk error.
    if (!chat || !membership(db, chat->id, call.signed_in().id)) {
        throw bad_request("chat", "Invalid pk - object does not exist.");
    }
    // Designated initializers run in order, so a poll_name error is reported before an
    // is_anonymous one, and that before is_multiple_choices.
    NewPoll poll{.chat_id = chat->id,
                 .creator_id = call.signed_in().id,
                 .name = text_field(call, "poll_name"),
                 .is_anonymous = bool_field(call, "is_anonymous"),
                 .is_multiple_choices = bool_field(call, "is_multiple_choices")};
    if (blank(poll.name)) {
        throw bad_request("poll_name", "This field may not be blank.");
    }
    const auto& body = body_object(call);
    // The description is optional; a value that is not a string, such as a number, is ignored
    // rather than refused.
    if (const auto description = body.find("poll_description");
        description != body.end() && description->is_string()) {
        poll.description = description->get<std::string>();
    }
    const Json& options = field(call, "options_add");
    if (!options.is_array()) {
        throw bad_request("options_add", "Expected a list of items.");
    }
    // One bad option fails the whole request before anything is stored. Duplicates are not
    // checked, so ["A", "A"] passes.
    for (const Json& option : options) {
        if (!option.is_string() || blank(option.get<std::string>())) {
            throw bad_request("options_add", "An option may not be blank.");
        }
        poll.options.push_back(option.get<std::string>());
    }
    // E.g. ["Yes"] answers 400; ["Yes", "No"] is the smallest poll accepted.
    if (poll.options.size() < 2) {
        throw bad_request("options_add", "A poll needs at least two options.");
    }
    const auto id = create_poll(db, poll, unix_now());
    // Only the new id is answered; poll_changed is not called here.
    return created({{"poll_id", id}});
}

HttpResponse vote(Call& call) {
    auto& db = call.state.db;
    const Poll poll = member_poll(call);
    const auto option_id = call.id_param("option_id");
    // Looking the option up under this poll's id also refuses an option of another poll, with 404.
    if (!option_json(db, poll.id, option_id)) {
        throw not_found();
    }
    const auto caller = call.signed_in().id;
    // A single-choice poll refuses any second vote, even for another option, so the caller must
    // unvote first; a multiple-choice poll only refuses the same option twice, through add_vote
    // returning false.
    if (!poll.is_multiple_choices && !votes_of(db, poll.id, caller).empty()) {
        throw bad_request("You have already voted in this poll.");
    }
    if (!add_vote(db, option_id, caller)) {
        throw bad_request("You have already voted for this option.");
    }
    // Sent after the vote is stored, so each member's copy already counts it.
    poll_changed(call.state, poll.chat_id, poll.id);
    return ok(Json::object());
}

HttpResponse unvote(Call& call) {
    auto& db = call.state.db;
    const Poll poll = member_poll(call);
    // Removing a vote that is not there answers 404, and nothing is sent.
    if (!remove_vote(db, call.id_param("option_id"), call.signed_in().id)) {
        throw not_found();
    }
    poll_changed(call.state, poll.chat_id, poll.id);
    return ok(Json::object());
}

HttpResponse results(Call& call) {
    return ok(results_json(call.state.db, member_poll(call)));
}

HttpResponse option_add(Call& call) {
    auto& db = call.state.db;
    const Poll poll = managed_poll(call);
    // Permission is checked before the name, so a caller who may not manage the poll gets 403
    // whatever the body holds.
    const std::string name = text_field(call, "option_name");
    if (blank(name)) {
        throw bad_request("option_name", "This field may not be blank.");
    }
    const auto id = add_option(db, poll.id, name);
    poll_changed(call.state, poll.chat_id, poll.id);
    // The option was just added under this poll, so the lookup is dereferenced without a check.
    return created(*option_json(db, poll.id, id));
}

HttpResponse option_delete(Call& call) {
    auto& db = call.state.db;
    const Poll poll = managed_poll(call);
    const auto option_id = call.id_param("option_id");
    if (!option_json(db, poll.id, option_id)) {
        throw not_found();
    }
    // Counted before deleting: a poll with 3 options may drop to 2, one with 2 may not.
    if (options_json(db, poll.id).size() <= 2) {
        throw bad_request("A poll keeps at least two options.");
    }
    delete_option(db, option_id);
    poll_changed(call.state, poll.chat_id, poll.id);
    return ok(Json::object());
}

HttpResponse poll_delete(Call& call) {
    const Poll poll = managed_poll(call);
    delete_poll(call.state.db, poll.id);
    // Sent after deletion, so join_poll finds no poll and each resent message carries none; the
    // messages are still found because their content names the poll id.
    poll_changed(call.state, poll.chat_id, poll.id);
    return ok(Json::object());
}

HttpResponse mine(Call& call) {
    const Chat chat = member_chat(call);
    const auto caller = call.signed_in().id;
    // The caller is both the creator filter and the viewer, so voted_for shows the caller's own
    // votes.
    return ok(polls_json(call.state.db, chat.id, caller, caller));
}

}  // namespace

// Every poll route needs a bearer token.
void add_polls_routes(Router& router) {
    using namespace polls;
    router.add({
        route_of(kCreatePoll, Access::bearer, create),
        route_of(kVote, Access::bearer, vote),
        route_of(kUnvote, Access::bearer, unvote),
        route_of(kPollResults, Access::bearer, results),
        route_of(kAddOption, Access::bearer, option_add),
        route_of(kDeleteOption, Access::bearer, option_delete),
        route_of(kDeletePoll, Access::bearer, poll_delete),
        route_of(kMyChatPolls, Access::bearer, mine),
    });
}

}  // namespace corvexa::devserver
