/*
 * Carries out each poll action against the service and keeps local state in step with it.
 * create_poll uses chat_facts to confirm that the user created a chat of more than two
 * participants, builds the request with creation_fields, posts a message pointing at the new poll,
 * and deletes the poll again if that post fails. vote reads the poll's current state from its
 * message and sends one request per chosen option; if one request fails, it withdraws the options
 * already counted, newest first. Adding or removing an option and deleting a poll drop the chat's
 * cached polls list through forget_polls_list and redraw the poll message through refresh_message.
 * refresh_message only reaches the conversation while that object is still alive. The pure rules,
 * such as request fields, option limits, views and menu entries, come from poll_rules.
 */
#include "polls/polls_service.h"

#include <algorithm>

#include "base/failure.h"
#include "chats/chat_record.h"
#include "chats/chats_service.h"
#include "dates/current_labels.h"
#include "messages/messages_endpoints.h"
#include "net/endpoint.h"
#include "polls/poll_rules.h"
#include "polls/polls_endpoints.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"

namespace corvexa::polls {
namespace {

using nlohmann::json;
using store::Record;
using store::keys::chat_key;
using store::keys::ChatPart;

// A refusal is decided here without any request: it has status 0 and no body, and the reason is in
// the message text, which the tests compare as written, for example "not allowed".
Error refusal(std::string message) {
    return Error{.status = 0, .message = std::move(message), .body = nullptr};
}

// Returns an empty string when the account record holds no string, and chat_facts reads an empty
// name as "not the creator".
Task<std::string> stored_username(store::Store& store) {
    const json name = co_await store.get(Record::Account, store::keys::account::kUsername);
    co_return name.is_string() ? name.get<std::string>() : std::string();
}

// The chat's creator and how many take part, from the stored chat (fetched when there is none).
struct ChatFacts {
    // The chat record as loaded, kept so that create_poll can ask whether the chat is secure.
    json chat;
    bool creator = false;
    // Zero when the participants answer is not an array.
    std::size_t participants = 0;
};

// Loads the chat first and the participants second, and returns the first error met, so a failed
// chat load sends no participants request. The creator flag needs a non-empty stored username
// equal to the record's creator field. For example, a stored "ann" against a creator of "ann"
// gives true, while an empty stored name gives false even if the record's creator is also empty.
Task<Result<ChatFacts>> chat_facts(net::ApiContext& api, const std::string& chat_id,
                                   CancellationScope scope) {
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, scope);
    if (!chat.has_value()) {
        co_return failure(chat);
    }
    Result<json> participants = co_await chats::load_participants(api, chat_id, false, scope);
    if (!participants.has_value()) {
        co_return failure(participants);
    }
    const std::string username = co_await stored_username(api.store);
    const json& record = chat.value();
    const bool creator =
        !username.empty() && record.contains("creator") && record["creator"] == username;
    const std::size_t count =
        participants.value().is_array() ? participants.value().size() : std::size_t{0};
    // The record reference above points into chat, so the chat is moved out only after every read
    // of it is done.
    ChatFacts facts{.chat = std::move(chat).value(), .creator = creator, .participants = count};
    co_return facts;
}

// The poll message is drawn again with the poll as it is now (when its conversation is open,
// the page gets it); a failure here leaves the answer of the change itself untouched.
Task<> refresh_message(PollsServices& services, const std::string& chat_id,
                       std::optional<std::int64_t> message_id, CancellationScope scope) {
    // With no message id there is nothing to redraw, and the change still returns its own answer.
    if (!message_id) {
        co_return;
    }
    // The conversation is held weakly. Once it has been destroyed, the redraw is skipped rather
    // than kept alive for it.
    const auto conversations = services.conversations.lock();
    if (!conversations) {
        co_return;
    }
    const Result<contract::messages::MessageView> refreshed =
        co_await conversations->refresh_message(chat_id, *message_id, std::move(scope));
    if (refreshed.is_error()) {
        log_failure(refreshed.error(), "Refreshing a poll message");
    }
}

// The polls list is fetched again after any change of a poll.
Task<> forget_polls_list(net::ApiContext& api, const std::string& chat_id) {
    // Removing this key makes the next list_polls without reload miss the cache and call
    // kMyChatPolls.
    co_await api.store.remove(Record::Chats, chat_key(chat_id, ChatPart::Polls));
}

// Maps an option id to its displayed name through option_view. An id not found, or a poll with no
// options array, gives back the id itself, so each counted option yields exactly one entry.
std::string option_name(const json& poll, const std::string& option_id) {
    const json& options = poll.contains("options") ? poll["options"] : json();
    if (options.is_array()) {
        for (const json& option : options) {
            const api::PollOptionView view = option_view(option, json());
            if (view.option_id == option_id) {
                return view.name;
            }
        }
    }
    return option_id;
}

}  // namespace

// The checks run in a fixed order and each can refuse before anything is written: chat facts, then
// creator and participant count, then the draft's fields, then the secure-chat confirmation.
Task<Result<api::PollsCreate::Result>> create_poll(PollsServices& services,
                                                   api::PollsCreate::Params params,
                                                   CancellationScope scope) {
    net::ApiContext& api = services.api;
    Result<ChatFacts> facts = co_await chat_facts(api, params.chat_id, scope);
    if (!facts.has_value()) {
        co_return failure(facts);
    }
    // A creator passes with three participants; with two or fewer the answer is "not allowed".
    if (!facts.value().creator || facts.value().participants <= 2) {
        co_return refusal("not allowed");
    }
    std::optional<json> fields =
        creation_fields(PollDraft{.question = params.question,
                                  .description = params.description,
                                  .anonymous = params.anonymous,
                                  .multiple_choice = params.multiple_choice,
                                  .options = params.options},
                        params.chat_id);
    // creation_fields returns nothing for a blank question, or for fewer than two non-empty
    // options after trimming, as the rules test shows.
    if (!fields) {
        co_return refusal("invalid poll");
    }
    // The service joins the poll into its message only from a plain record: in a secure chat the
    // question and options are readable by the service, which the user must accept first.
    if (chats::is_secure(facts.value().chat) && params.plain_confirmed != true) {
        co_return refusal("not encrypted");
    }
    Result<json> created = co_await net::call(api, kCreatePoll, std::move(*fields), scope);
    if (!created.has_value()) {
        co_return failure(created);
    }
    // The id may come back as a string or as an integer. An integer 12 becomes "12", and any other
    // shape leaves the id empty, which is refused.
    const json& poll_id = created.value().contains("poll_id") ? created.value()["poll_id"] : json();
    std::string id = poll_id.is_string()           ? poll_id.get<std::string>()
                     : poll_id.is_number_integer() ? std::to_string(poll_id.get<std::int64_t>())
                                                   : std::string();
    if (id.empty()) {
        co_return refusal("invalid answer: poll_id");
    }
    // The list cache is dropped as soon as the poll exists on the service, whether or not the
    // message that follows is posted.
    co_await forget_polls_list(api, params.chat_id);
    json message{{"chat_id", params.chat_id}, {"content", poll_message_content(id)}};
    Result<json> posted =
        co_await net::call(api, messages::kCreateMessage, std::move(message), scope);
    if (!posted.has_value()) {
        // A poll nobody can reach from the conversation is taken back.
        json args{{"poll_id", id}};
        // This call gets an empty scope so the caller's cancellation cannot cut it short. Its own
        // failure is only logged, and the caller receives the posting error.
        const Result<json> removed = co_await net::call(api, kDeletePoll, std::move(args), {});
        if (removed.is_error()) {
            log_failure(removed.error(), "Taking back a poll whose message was not posted");
        }
        co_return failure(posted);
    }
    co_return api::PollsCreate::Result{.poll_id = std::move(id)};
}

// Reads the poll from its message instead of trusting the caller's copy. A poll that is gone,
// replaced or already voted is refused, and the message is redrawn first so the page catches up.
// Otherwise one kVote request is sent for each option that options_to_send keeps.
Task<Result<api::VoteOutcome>> vote(PollsServices& services, api::PollsVote::Params params,
                                    CancellationScope scope) {
    net::ApiContext& api = services.api;
    // The poll as it is now: whether it takes several options, and whether the user has voted.
    json lookup{{"chat_id", params.chat_id}, {"message_id", params.message_id}};
    Result<json> message = co_await net::call(api, messages::kOneMessage, std::move(lookup), scope);
    if (!message.has_value()) {
        co_return failure(message);
    }
    const json& record = message.value();
    const json poll = record.contains("poll") ? record["poll"] : json();
    const api::PollView current = poll_view(poll);
    // A message with no poll object, or with a different poll id, is treated as holding a deleted
    // poll.
    if (!poll.is_object() || current.poll_id != params.poll_id) {
        co_await refresh_message(services, params.chat_id, params.message_id, scope);
        co_return refusal("deleted poll");
    }
    if (current.voted) {
        co_await refresh_message(services, params.chat_id, params.message_id, scope);
        co_return refusal("already voted");
    }
    // options_to_send drops empty and repeated ids. For a single-choice poll given two ids, such
    // as {"3","4"}, it returns nothing, which is refused here before any request is sent.
    const std::vector<std::string> chosen =
        options_to_send(params.option_ids, current.multiple_choice);
    if (chosen.empty()) {
        co_return refusal("nothing chosen");
    }

    // counted holds the ids the service accepted, in sending order. failed holds the error of the
    // first request that failed, and stopped records that sending ended early.
    std::vector<std::string> counted;
    std::optional<Error> failed;
    bool stopped = false;
    for (const std::string& option_id : chosen) {
        json args{{"poll_id", params.poll_id}, {"option_id", option_id}};
        Result<json> sent = co_await net::call(api, kVote, std::move(args), scope);
        if (sent.has_value()) {
            counted.push_back(option_id);
            continue;
        }
        stopped = true;
        // A result with neither a value nor an error leaves failed empty. If everything is then
        // withdrawn, the caller gets NoResult.
        if (sent.is_error()) {
            failed = sent.error();
        }
        break;
    }
    // Every option was counted, so the names are returned in the order the options were sent.
    if (!stopped) {
        co_await refresh_message(services, params.chat_id, params.message_id, scope);
        std::vector<std::string> names;
        for (const std::string& option_id : counted) {
            names.push_back(option_name(poll, option_id));
        }
        co_return api::VoteOutcome{.outcome = "voted", .counted = std::move(names)};
    }
    // Part of a multiple choice went through: it is taken back, so that the vote counts as a
    // whole or not at all. Withdrawing goes on even when the caller has gone.
    std::vector<std::string> kept;
    // Withdrawal runs from the last counted option back to the first. Each option that cannot be
    // withdrawn goes to the front of kept, so kept ends in sending order. For example, if counted
    // is {A,B} and both withdrawals fail, B is inserted and then A, giving {A,B}.
    for (auto option = counted.rbegin(); option != counted.rend(); ++option) {
        json args{{"poll_id", params.poll_id}, {"option_id", *option}};
        const Result<json> withdrawn = co_await net::call(api, kUnvote, std::move(args), {});
        if (!withdrawn.has_value()) {
            kept.insert(kept.begin(), option_name(poll, *option));
        }
    }
    // The redraw also uses an empty scope, so the page shows what is still counted even after the
    // caller has gone.
    co_await refresh_message(services, params.chat_id, params.message_id, {});
    // Any option still counted makes the outcome a value, "partlyCounted" with those names, even
    // though a vote request failed.
    if (!kept.empty()) {
        co_return api::VoteOutcome{.outcome = "partlyCounted", .counted = std::move(kept)};
    }
    // Every counted option was withdrawn, so the caller gets the failed request's error, or
    // NoResult when that request carried none.
    if (failed) {
        co_return *failed;
    }
    co_return NoResult{};
}

// The stored username lets poll_results mark the user's own entries among the voters.
Task<Result<api::PollResults>> results(PollsServices& services, std::string poll_id,
                                       CancellationScope scope) {
    json args{{"poll_id", std::move(poll_id)}};
    Result<json> answer = co_await net::call(services.api, kPollResults, std::move(args), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    const std::string username = co_await stored_username(services.api.store);
    co_return poll_results(answer.value(), username);
}

Task<Result<api::PollOptionView>> add_option(PollsServices& services,
                                             api::PollsAddOption::Params params,
                                             CancellationScope scope) {
    // addable_option trims the name and refuses one shorter than two characters. The refusal comes
    // before any request is sent.
    std::optional<std::string> name = addable_option(params.name);
    if (!name) {
        co_return refusal("too short");
    }
    json args{{"poll_id", params.poll_id}, {"option_name", std::move(*name)}};
    Result<json> added = co_await net::call(services.api, kAddOption, std::move(args), scope);
    if (!added.has_value()) {
        co_return failure(added);
    }
    // The options have changed, so the cached list is dropped and the drawn message is renewed
    // before the new option is returned.
    co_await forget_polls_list(services.api, params.chat_id);
    co_await refresh_message(services, params.chat_id, params.message_id, scope);
    co_return option_view(added.value(), json());
}

Task<Result<Done>> remove_option(PollsServices& services, api::PollsRemoveOption::Params params,
                                 CancellationScope scope) {
    // Checked against the options the service has now, not a copy the page drew earlier.
    json lookup{{"poll_id", params.poll_id}};
    // Gets the option count from the service's current results, so a stale page cannot remove
    // below the limit.
    Result<json> current = co_await net::call(services.api, kPollResults, std::move(lookup), scope);
    if (!current.has_value()) {
        co_return failure(current);
    }
    // A missing options field is read as an empty array, which counts as zero and is refused
    // below.
    const json& options =
        current.value().contains("options") ? current.value()["options"] : json::array();
    // Per the rules test, removal is refused at two options and allowed at three, so a poll keeps
    // at least two.
    if (!may_remove_option(options.is_array() ? options.size() : 0)) {
        co_return refusal("too few options");
    }
    json args{{"poll_id", params.poll_id}, {"option_id", params.option_id}};
    Result<json> removed = co_await net::call(services.api, kDeleteOption, std::move(args), scope);
    if (!removed.has_value()) {
        co_return failure(removed);
    }
    co_await forget_polls_list(services.api, params.chat_id);
    co_await refresh_message(services, params.chat_id, params.message_id, scope);
    co_return Done{};
}

Task<Result<Done>> delete_poll(PollsServices& services, api::PollsDelete::Params params,
                               CancellationScope scope) {
    json args{{"poll_id", params.poll_id}};
    Result<json> removed = co_await net::call(services.api, kDeletePoll, std::move(args), scope);
    if (!removed.has_value()) {
        co_return failure(removed);
    }
    co_await forget_polls_list(services.api, params.chat_id);
    co_await refresh_message(services, params.chat_id, params.message_id, scope);
    co_return Done{};
}

// The chat's cached list is used unless reload is set or the cache holds no array. A fetch
// overwrites the cache, so reload also refreshes it for later calls.
Task<Result<std::vector<api::PollRow>>> list_polls(PollsServices& services, std::string chat_id,
                                                   bool reload, CancellationScope scope) {
    net::ApiContext& api = services.api;
    const std::string key = chat_key(chat_id, ChatPart::Polls);
    json polls;
    if (!reload) {
        polls = co_await api.store.get(Record::Chats, key);
    }
    if (!polls.is_array()) {
        json args{{"chat_id", chat_id}};
        Result<json> fetched = co_await net::call(api, kMyChatPolls, std::move(args), scope);
        if (!fetched.has_value()) {
            co_return failure(fetched);
        }
        polls = net::response_list(fetched.value());
        // The list is stored before the rows are built, so calls without reload reuse it until a
        // change forgets it.
        co_await api.store.set(Record::Chats, key, polls);
    }
    // Date labels are read from the store on each call, so row dates follow the settings current
    // at that moment.
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    std::vector<api::PollRow> rows;
    for (const json& poll : polls) {
        rows.push_back(poll_row(poll, labels));
    }
    co_return rows;
}

// Builds the menu from the chat's creator flag, its participant count and the caller's voted flag.
// For example, a creator in a chat of three who has voted gets deletePoll, editOptions and
// viewResults.
Task<Result<api::PollMenu>> poll_menu(PollsServices& services, std::string chat_id, bool voted,
                                      CancellationScope scope) {
    Result<ChatFacts> facts = co_await chat_facts(services.api, chat_id, scope);
    if (!facts.has_value()) {
        co_return failure(facts);
    }
    co_return api::PollMenu{
        .entries = polls::poll_menu(facts.value().creator, facts.value().participants, voted)};
}

}  // namespace corvexa::polls
