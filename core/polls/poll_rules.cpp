/*
 * Turns the poll records the service sends as JSON into the views of contract::polls, and applies
 * the client-side rules for creating polls, adding options, building the menu and choosing votes.
 * Records are read tolerantly: member, text_of, id_text, share_of and count_of turn missing or
 * mistyped fields into null, empty text or zero, so a malformed record still yields a view with
 * blanks. poll_view and poll_results both build their options through option_view, and poll_row
 * reuses poll_view.
 */
#include "polls/poll_rules.h"

#include <algorithm>

#include "dates/label_items.h"

namespace corvexa::polls {
namespace {

using nlohmann::json;

// A reference must outlive the call, so absent members give a function-local static null; a
// non-object also gives null, which makes chained lookups such as member(member(votes, id),
// "users") valid.
const json& member(const json& object, std::string_view name) {
    static const json null;
    if (!object.is_object()) {
        return null;
    }
    const auto found = object.find(name);
    return found == object.end() ? null : *found;
}

std::string text_of(const json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// An id as text: a text as it is, a whole number in decimal, anything else empty.
std::string id_text(const json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // Only whole numbers become ids; a fractional number gives an empty id.
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    return {};
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpace);
    // "  Yes \n" has its first kept byte at 2 and its last at 4, giving "Yes".
    return std::string(text.substr(first, last - first + 1));
}

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts as one
// character.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
    }));
}

double share_of(const json& value) {
    if (!value.is_number()) {
        return 0.0;
    }
    const double share = value.get<double>();
    // A negative share shows as 0.
    return share < 0.0 ? 0.0 : share;
}

std::int64_t count_of(const json& value) {
    return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

bool chose(const json& voted_for, const std::string& option_id) {
    // An empty option id never matches, so an option without an id is never marked chosen.
    if (!voted_for.is_array() || option_id.empty()) {
        return false;
    }
    return std::any_of(voted_for.begin(), voted_for.end(), [&](const json& entry) {
        // An entry is an option id, or an option record.
        return id_text(entry.is_object() ? member(entry, "option_id") : entry) == option_id;
    });
}

}  // namespace

// Options {" A ", "", "  ", "B"} become ["A", "B"] and pass; {"A", ""} leaves one option and gives
// nothing.
std::optional<json> creation_fields(const PollDraft& draft, std::string_view chat_id) {
    const std::string question = trimmed(draft.question);
    json options = json::array();
    for (const std::string& option : draft.options) {
        std::string name = trimmed(option);
        if (!name.empty()) {
            options.push_back(std::move(name));
        }
    }
    if (question.empty() || options.size() < 2) {
        return std::nullopt;
    }
    json fields = {{"options_add", std::move(options)},
                   {"is_anonymous", draft.anonymous},
                   {"is_multiple_choices", draft.multiple_choice},
                   {"chat", std::string(chat_id)},
                   {"poll_name", question}};
    if (std::string description = trimmed(draft.description); !description.empty()) {
        fields["poll_description"] = std::move(description);
    }
    return fields;
}

json poll_message_content(std::string_view poll_id) {
    return {{"text", kPollMessageText}, {"poll", std::string(poll_id)}};
}

std::optional<std::string> addable_option(std::string_view name) {
    std::string shown = trimmed(name);
    // "a" and "é" give nothing, while " ab " gives "ab".
    if (characters(shown) <= 1) {
        return std::nullopt;
    }
    return shown;
}

api::PollOptionView option_view(const json& option, const json& voted_for) {
    std::string id = id_text(member(option, "option_id"));
    // chosen is worked out before id is moved into the view below.
    const bool chosen = chose(voted_for, id);
    return api::PollOptionView{.option_id = std::move(id),
                               .name = text_of(member(option, "option_name")),
                               .share = share_of(member(option, "percentage_votes")),
                               .count = count_of(member(option, "votes_count")),
                               .chosen = chosen};
}

api::PollView poll_view(const json& poll) {
    const json& voted_for = member(poll, "voted_for");
    api::PollView view{.poll_id = id_text(member(poll, "poll_id")),
                       .question = text_of(member(poll, "poll_name")),
                       .description = text_of(member(poll, "poll_description")),
                       .anonymous = member(poll, "is_anonymous") == true,
                       .multiple_choice = member(poll, "is_multiple_choices") == true,
                       .voted = voted_for.is_array() && !voted_for.empty()};
    const json& options = member(poll, "options");
    if (options.is_array()) {
        for (const json& option : options) {
            view.options.push_back(option_view(option, voted_for));
        }
    }
    return view;
}

api::PollResults poll_results(const json& results, std::string_view username) {
    api::PollResults shown{.question = text_of(member(results, "poll_name")),
                           .description = text_of(member(results, "poll_description")),
                           .anonymous = member(results, "is_anonymous") == true};
    const json& votes = member(results, "votes");
    const json& options = member(results, "options");
    if (!options.is_array()) {
        return shown;
    }
    for (const json& option : options) {
        // A null voted_for leaves chosen false; the results entry carries no chosen flag in any
        // case.
        const api::PollOptionView base = option_view(option, json());
        api::PollResultOption entry{.option_id = base.option_id,
                                    .name = base.name,
                                    .share = base.share,
                                    .count = base.count};
        // votes is keyed by the option id as text, which is why id_text writes integer ids in
        // decimal.
        const json& users = member(member(votes, base.option_id), "users");
        // An anonymous poll lists no voters, even when the record carries users.
        if (!shown.anonymous && users.is_array()) {
            for (const json& user : users) {
                std::string name = text_of(member(user, "username"));
                if (name.empty()) {
                    continue;
                }
                // The voter is the user only on an exact byte match with `username`.
                const bool self = name == username;
                entry.voters.push_back(api::PollVoter{.username = std::move(name),
                                                      .avatar = text_of(member(user, "avatar")),
                                                      .self = self});
            }
        }
        shown.options.push_back(std::move(entry));
    }
    return shown;
}

api::PollRow poll_row(const json& poll, const dates::DateLabels& labels) {
    const api::PollView view = poll_view(poll);
    const json label =
        dates::label_of(labels, dates::LabelKind::ListTime, member(poll, "creation_datetime"));
    return api::PollRow{.poll_id = view.poll_id,
                        .question = view.question,
                        .description = view.description,
                        .date_label = text_of(label),
                        .options = view.options};
}

std::vector<std::string> poll_menu(bool chat_creator, std::size_t participants, bool voted) {
    std::vector<std::string> entries;
    if (chat_creator) {
        entries.emplace_back("deletePoll");
    }
    // With two participants the creator gets only deletePoll; editOptions needs three or more.
    if (chat_creator && participants > 2) {
        entries.emplace_back("editOptions");
    }
    if (voted) {
        entries.emplace_back("viewResults");
    }
    return entries;
}

std::vector<std::string> options_to_send(const std::vector<std::string>& chosen,
                                         bool multiple_choice) {
    std::vector<std::string> sent;
    for (const std::string& id : chosen) {
        // The first copy of each id is kept, so ["b", "", "a", "b"] gives ["b", "a"].
        if (!id.empty() && std::find(sent.begin(), sent.end(), id) == sent.end()) {
            sent.push_back(id);
        }
    }
    if (!multiple_choice && sent.size() > 1) {
        return {};  // a single-choice poll takes one option, never the first of several
    }
    return sent;
}

}  // namespace corvexa::polls
