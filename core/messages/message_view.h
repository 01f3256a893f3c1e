// How the conversation draws a message record: its kind (a bubble, a deleted box, an action
// notice, an undecryptable or a hidden record), the linked text and the labels of its time.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "contract/messages.h"
#include "dates/date_labels.h"

namespace corvexa::messages {

namespace api = contract::messages;

struct ViewContext {
    std::string username;
    const dates::DateLabels& labels;
};

// The action code an action message is shown with: the aliases "created chat", "joined chat"
// and "left chat" as their own codes; anything else as it is.
[[nodiscard]] std::string action_code(std::string_view action);

[[nodiscard]] api::MessageView message_view(const nlohmann::json& record,
                                            const ViewContext& context);

// The message id of a record (a number or a text of digits); nothing otherwise.
[[nodiscard]] std::optional<std::int64_t> message_id_of(const nlohmann::json& record);

}  // namespace corvexa::messages
