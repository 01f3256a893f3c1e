// The rules of polls apart from I/O: what a creation sends, which option names may be added or
// removed, how a poll, its results and the polls list are drawn, the poll entries of a message's
// menu, and what a multiple-choice vote that failed part-way must undo.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/polls.h"
#include "dates/date_labels.h"

namespace corvexa::polls {

namespace api = contract::polls;

// The text of every poll message; the poll itself is named by `poll`.
inline constexpr std::string_view kPollMessageText = "Please take the poll:";

struct PollDraft {
    std::string question;
    std::string description;
    bool anonymous = false;
    bool multiple_choice = false;
    std::vector<std::string> options;
};

// The create request's fields: question, description and options trimmed, empty options dropped,
// the description omitted when empty. Nothing when the question is empty or fewer than two options
// remain ("invalid poll").
[[nodiscard]] std::optional<nlohmann::json> creation_fields(const PollDraft& draft,
                                                            std::string_view chat_id);

// The poll message's content for a created poll.
[[nodiscard]] nlohmann::json poll_message_content(std::string_view poll_id);

// An option name may be added when, trimmed, it is longer than one character (characters, not
// bytes); its trimmed form then.
[[nodiscard]] std::optional<std::string> addable_option(std::string_view name);
// An option may be removed only while the poll has more than two.
[[nodiscard]] constexpr bool may_remove_option(std::size_t options) {
    return options > 2;
}

// A poll record (a message's `poll`, an element of the polls list) as the bubble draws it.
[[nodiscard]] api::PollView poll_view(const nlohmann::json& poll);
[[nodiscard]] api::PollOptionView option_view(const nlohmann::json& option,
                                              const nlohmann::json& voted_for);
// The results record; `username` marks the user's own entries among the voters.
[[nodiscard]] api::PollResults poll_results(const nlohmann::json& results,
                                            std::string_view username);
[[nodiscard]] api::PollRow poll_row(const nlohmann::json& poll, const dates::DateLabels& labels);

// The poll entries of a poll message's menu, in order.
[[nodiscard]] std::vector<std::string> poll_menu(bool chat_creator, std::size_t participants,
                                                 bool voted);

// A chosen option set as the vote sends it: duplicates and empty ids dropped, the order kept.
// Empty: nothing to send (nothing chosen, or several options for a single-choice poll).
[[nodiscard]] std::vector<std::string> options_to_send(const std::vector<std::string>& chosen,
                                                       bool multiple_choice);

}  // namespace corvexa::polls
