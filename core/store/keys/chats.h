// Keys of the storedChats record: chat lists and per-chat caches.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace corvexa::store::keys::chats {

inline constexpr std::string_view kPersonal = "stored_chats_personal";
inline constexpr std::string_view kPublic = "stored_chats_public";
inline constexpr std::string_view kEvents = "stored_chats_events";
inline constexpr std::string_view kEventsFuture = "stored_chats_events_future";
inline constexpr std::string_view kEventsPast = "stored_chats_events_past";
inline constexpr std::string_view kEventsRepeatable = "stored_chats_events_repeatable";
inline constexpr std::string_view kFavorites = "stored_chats_favorites";
inline constexpr std::string_view kFavoritesPersonal = "stored_chats_favorites_personal";
inline constexpr std::string_view kFavoritesPublic = "stored_chats_favorites_public";
inline constexpr std::string_view kFavoritesEvents = "stored_chats_favorites_events";

// Every stored chat list: a chat's flags are kept in each, and a deleted chat leaves them all.
inline constexpr std::array kEveryList = {
    kPersonal,        kPublic,           kEvents,    kEventsFuture,
    kEventsPast,      kEventsRepeatable, kFavorites, kFavoritesPersonal,
    kFavoritesPublic, kFavoritesEvents};

// The messages written but not yet taken by the service, in the order they were written:
// [{local_id, chat_id, content, state, attempted, refused, created}].
inline constexpr std::string_view kOutbox = "stored_chats_outbox";

inline constexpr std::string_view kChatPrefix = "stored_chats_chat_";

// A chat's call handed over to the event editor: {chat_id, participants: [{username, image:
// {base64String}}]}; the schedule_call event type reads and clears it.
inline constexpr std::string_view kScheduleCall = "store_chats_chat_creat_schedule_call";

}  // namespace corvexa::store::keys::chats

namespace corvexa::store::keys {

enum class ChatPart {
    Info,
    Messages,
    Participants,
    ParticipantsInvited,
    CallParticipants,
    Statistics,
    OldMessage,
    Background,
    Polls,
    UnreadMessagesCount,
    GalleryImages,
    GalleryVideos,
    GalleryAudios,
    GalleryFiles,
    Draft,
    EarlierKeys,
};

[[nodiscard]] constexpr std::string_view chat_part_suffix(ChatPart part) {
    switch (part) {
        case ChatPart::Info:
            return "_info";
        case ChatPart::Messages:
            return "_messages";
        case ChatPart::Participants:
            return "_participants";
        case ChatPart::ParticipantsInvited:
            return "_participants_invited";
        case ChatPart::CallParticipants:
            return "_call_participants";
        case ChatPart::Statistics:
            return "_statistics";
        case ChatPart::OldMessage:
            return "_old_message";
        case ChatPart::Background:
            return "_background";
        case ChatPart::Polls:
            return "_polls";
        case ChatPart::UnreadMessagesCount:
            return "_unread_messages_count";
        case ChatPart::GalleryImages:
            return "_gallery_images";
        case ChatPart::GalleryVideos:
            return "_gallery_videos";
        case ChatPart::GalleryAudios:
            return "_gallery_audios";
        case ChatPart::GalleryFiles:
            return "_gallery_files";
        case ChatPart::Draft:
            return "_draft";
        case ChatPart::EarlierKeys:
            return "_earlier_keys";
    }
    return {};
}

// "stored_chats_chat_" + chat id + the part's suffix, e.g. "stored_chats_chat_42_messages".
[[nodiscard]] inline std::string chat_key(std::string_view chat_id, ChatPart part) {
    return std::string(chats::kChatPrefix).append(chat_id).append(chat_part_suffix(part));
}

}  // namespace corvexa::store::keys
