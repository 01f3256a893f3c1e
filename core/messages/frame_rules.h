// What a frame of the `messages` channel does to the open conversation of one chat. Frames of
// any chat of the user arrive on the channel; a frame that does not name the open chat never
// acts on it (a "deleted chat" frame included). An encrypted content is decrypted with the open
// chat's key; one that does not decrypt drops only that frame.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "crypto/bytes.h"

namespace corvexa::messages {

enum class FrameEffect {
    Ignore,         // a control frame, another chat's frame, or nothing to show
    Drop,           // not a record
    Undecryptable,  // a content of the open chat this device's key does not decrypt (the
                    // chat key may have been replaced): the record as it came
    ChatDeleted,    // the open chat is gone: back to the list
    ChatChanged,    // an action in the open chat: its record and participants change
    Message,        // a message of the open chat: merged into the list by id
};

struct FrameOutcome {
    FrameEffect effect = FrameEffect::Ignore;
    nlohmann::json record;  // decrypted; for ChatChanged and Message
};

[[nodiscard]] FrameOutcome read_frame(std::string_view text, std::string_view chat_id,
                                      std::optional<crypto::ByteView> key);

}  // namespace corvexa::messages
