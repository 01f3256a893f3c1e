// The polls area: creating a poll with its poll message, voting (a multiple-choice vote as a
// whole or not at all), results, answer options, deletion, the user's polls of a chat and the poll
// entries of a message's menu. Lives on the loop; refreshes poll messages through the open
// conversation.
#pragma once

#include <memory>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "contract/polls.h"
#include "messages/messages_service.h"
#include "net/api_context.h"

namespace corvexa::polls {

namespace api = contract::polls;

struct PollsServices {
    net::ApiContext& api;
    // The conversation, which takes a poll message fetched again.
    std::weak_ptr<messages::MessagesService> conversations;
};

Task<Result<api::PollsCreate::Result>> create_poll(PollsServices& services,
                                                   api::PollsCreate::Params params,
                                                   CancellationScope scope);
Task<Result<api::VoteOutcome>> vote(PollsServices& services, api::PollsVote::Params params,
                                    CancellationScope scope);
Task<Result<api::PollResults>> results(PollsServices& services, std::string poll_id,
                                       CancellationScope scope);
Task<Result<api::PollOptionView>> add_option(PollsServices& services,
                                             api::PollsAddOption::Params params,
                                             CancellationScope scope);
Task<Result<Done>> remove_option(PollsServices& services, api::PollsRemoveOption::Params params,
                                 CancellationScope scope);
Task<Result<Done>> delete_poll(PollsServices& services, api::PollsDelete::Params params,
                               CancellationScope scope);
Task<Result<std::vector<api::PollRow>>> list_polls(PollsServices& services, std::string chat_id,
                                                   bool reload, CancellationScope scope);
Task<Result<api::PollMenu>> poll_menu(PollsServices& services, std::string chat_id, bool voted,
                                      CancellationScope scope);

}  // namespace corvexa::polls
