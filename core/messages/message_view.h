// How the conversation draws a message record: its kind (a bubble, a deleted box, an action
// notice, an undecryptable or a hidden record), the linked text and the labels of its time.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/messages.h"
#include "dates/date_labels.h"

namespace corvexa::messages {

namespace api = contract::messages;

// How a media link may be shown now (the media cache's displayable address).
using Displayable = std::function<std::string(std::string_view link)>;

struct ViewContext {
    std::string username;
    const dates::DateLabels& labels;
};

// The action code an action message is shown with: the aliases "created chat", "joined chat"
// and "left chat" as their own codes; anything else as it is.
[[nodiscard]] std::string action_code(std::string_view action);

// The media slider's items of a content's "media" list (items that are not objects are left
// out), their links as they are. An item without a link, or with status "uploading" or
// "loading", is uploading.
[[nodiscard]] std::vector<api::MediaView> media_views(const nlohmann::json& media);

// The view's media links (and posters) as they may be shown now. On the loop: the media cache
// lives there, while views may be drawn on the thread pool.
void show_media(api::MessageView& view, const Displayable& displayable);

[[nodiscard]] api::MessageView message_view(const nlohmann::json& record,
                                            const ViewContext& context);

// The message id of a record (a number or a text of digits); nothing otherwise.
[[nodiscard]] std::optional<std::int64_t> message_id_of(const nlohmann::json& record);

}  // namespace corvexa::messages
