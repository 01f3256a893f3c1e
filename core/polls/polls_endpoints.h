// The endpoints of the polls service: a poll is its own record on the service; the conversation
// reaches it through a poll message, whose record the service joins it into as `poll`.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::polls {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// options_add: option names; chat: the chat id -> {poll_id}
inline constexpr Endpoint kCreatePoll{
    HttpMethod::Post,
    "/polls/v1/poll/create/",
    ClientKind::General,
    {"options_add", "is_anonymous", "is_multiple_choices", "chat", "poll_name"},
    {"poll_description"}};
// One vote for one option. Success only.
inline constexpr Endpoint kVote{HttpMethod::Post, "/polls/v1/poll/{poll_id}/vote/{option_id}/",
                                ClientKind::General};
// Withdraws the caller's vote for one option (undoes a multiple-choice vote sent in part).
// Success only.
inline constexpr Endpoint kUnvote{
    HttpMethod::Delete, "/polls/v1/poll/{poll_id}/vote/{option_id}/delete/", ClientKind::General};
// -> {poll_name, poll_description, is_anonymous, options, votes: {option id: {users}}}
inline constexpr Endpoint kPollResults{HttpMethod::Get, "/polls/v1/poll/{poll_id}/result/",
                                       ClientKind::General};
// -> the new option {option_id, option_name, percentage_votes, votes_count}
inline constexpr Endpoint kAddOption{
    HttpMethod::Post, "/polls/v1/poll/{poll_id}/option/add/", ClientKind::General, {"option_name"}};
// Success only.
inline constexpr Endpoint kDeleteOption{
    HttpMethod::Delete, "/polls/v1/poll/{poll_id}/option/{option_id}/delete/", ClientKind::General};
// Success only.
inline constexpr Endpoint kDeletePoll{HttpMethod::Delete, "/polls/v1/poll/{poll_id}/delete/",
                                      ClientKind::General};
// -> the caller's polls in the chat (poll records)
inline constexpr Endpoint kMyChatPolls{HttpMethod::Get, "/polls/v1/my/all/chat/{chat_id}/",
                                       ClientKind::General};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{kCreatePoll, kVote,         kUnvote,     kPollResults,
                                       kAddOption,  kDeleteOption, kDeletePoll, kMyChatPolls};

}  // namespace corvexa::polls
