/*
 * Turns chat records into the rows, groups, segments and action menus that the chat list and chat
 * screen show, plus small helpers for calls and sharing. chat_list builds segments from the lists
 * it is given and merges the counters into a copy of each list. Each group's rows come from
 * chat_rows, which skips invitation entries and calls chat_row. chat_row fills every field from
 * the record, taking the preview from row_preview and the menu from row_menu. A menu is a list of
 * action names in the order they are pushed.
 */
#include "chats/chat_rows.h"

#include <array>
#include <cstdint>

#include "chats/chat_record.h"
#include "crypto/random.h"
#include "dates/label_items.h"
#include "messages/linkify.h"

namespace corvexa::chats {
namespace {

using nlohmann::json;

api::ChatAction entry(std::string action) {
    return api::ChatAction{.action = std::move(action)};
}

// Answers one static null for a missing field or a non-object, so nested lookups such as
// member(member(chat, "additional_data"), "event") need no checks.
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

std::string kind_name(ChatKind kind) {
    switch (kind) {
        case ChatKind::Public:
            return "public";
        case ChatKind::Event:
            return "event";
        case ChatKind::Saved:
            return "saved";
        case ChatKind::Personal:
            break;
    }
    return "personal";
}

bool is_creator(const json& chat, std::string_view username) {
    return !username.empty() && text_of(member(chat, "creator")) == username;
}

// Deletion needs the user to be the chat's creator, and even then never applies to
// kUndeletableChatId.
bool may_delete(const json& chat, std::string_view username) {
    return is_creator(chat, username) && chat_id_of(chat) != kUndeletableChatId;
}

void favorite_entry(std::vector<api::ChatAction>& menu, const json& chat) {
    menu.push_back(entry(is_favorite(chat) ? "removeFromFavorites" : "addToFavorites"));
}

void mute_entry(std::vector<api::ChatAction>& menu, const json& chat) {
    menu.push_back(entry(is_muted(chat) ? "unmute" : "mute"));
}

void membership_entry(std::vector<api::ChatAction>& menu, const json& chat) {
    menu.push_back(entry(is_member(chat) ? "leave" : "join"));
}

// The personal chat's entries after "Jump to chat"; event chats add "Report" after mute when
// they are public.
void personal_entries(std::vector<api::ChatAction>& menu, const json& chat,
                      std::string_view username) {
    // For a member: markAsRead, the favourite toggle, the mute toggle, report for a public event,
    // then leave and, for the creator, delete. A non-member gets no markAsRead, and join instead
    // of leave.
    if (is_member(chat)) {
        menu.push_back(entry("markAsRead"));
    }
    favorite_entry(menu, chat);
    mute_entry(menu, chat);
    if (is_event(chat) && is_public(chat)) {
        menu.push_back(entry("report"));
    }
    membership_entry(menu, chat);
    if (may_delete(chat, username)) {
        menu.push_back(entry("delete"));
    }
}

bool has_member(const json& content, std::string_view name) {
    // A field holding JSON null counts as absent, so "media": null is treated like no media.
    return content.is_object() && content.contains(name) && !content.at(name).is_null();
}

std::int64_t count_of(const json& counters, std::string_view name) {
    return seconds_of(member(counters, name)).value_or(0);
}

api::ChatGroup group(std::string name, const json& list, const RowContext& context) {
    return api::ChatGroup{.group = std::move(name), .rows = chat_rows(list, context)};
}

void add_group(std::vector<api::ChatGroup>& groups, std::string name, const json& list,
               const RowContext& context) {
    if (list.is_array() && !list.empty()) {
        groups.push_back(group(std::move(name), list, context));
    }
}

// The list is taken by value, so the counters go into a copy and the caller's lists stay
// untouched.
json merged(json list, const json& counters) {
    merge_counters(list, counters);
    return list;
}

}  // namespace

std::vector<api::ChatAction> row_menu(const json& chat, std::string_view username) {
    // Every kind starts with jump, and saved messages get nothing else. A public chat's favourite
    // entry comes before the member-only markAsRead and mute, unlike personal and event chats. For
    // example, a public chat the user joined but did not create gives jump, the favourite toggle,
    // markAsRead, the mute toggle, report and leave.
    std::vector<api::ChatAction> menu{entry("jump")};
    switch (chat_kind(chat)) {
        case ChatKind::Saved:
            break;
        case ChatKind::Personal:
            personal_entries(menu, chat, username);
            break;
        case ChatKind::Event:
            menu.push_back(entry("jumpToEvent"));
            personal_entries(menu, chat, username);
            break;
        case ChatKind::Public:
            favorite_entry(menu, chat);
            if (is_member(chat)) {
                menu.push_back(entry("markAsRead"));
                mute_entry(menu, chat);
            }
            menu.push_back(entry("report"));
            membership_entry(menu, chat);
            if (may_delete(chat, username)) {
                menu.push_back(entry("delete"));
            }
            break;
    }
    return menu;
}

api::ChatPreview row_preview(const json& chat) {
    // Saved messages always preview as "saved", whatever their last message is.
    if (chat_kind(chat) == ChatKind::Saved) {
        return api::ChatPreview{.kind = "saved"};
    }
    const json& recent = most_recent_message(chat);
    // Only members see the last message. A non-empty text becomes linkified HTML, no text and no
    // media reads as deleted, and media without text reads as media. Non-members and chats without
    // a recent message fall back to the description, then to none.
    if (is_member(chat) && recent.is_object()) {
        const json& content = member(recent, "content");
        const json& text = member(content, "text");
        if (text.is_string() && !text.get_ref<const std::string&>().empty()) {
            return api::ChatPreview{.kind = "text",
                                    .html = messages::linkify(text.get_ref<const std::string&>())};
        }
        if (!has_member(content, "media")) {
            return api::ChatPreview{.kind = "deleted"};
        }
        return api::ChatPreview{.kind = "media"};
    }
    if (!text_of(member(chat, "chat_description")).empty()) {
        return api::ChatPreview{.kind = "description"};
    }
    return api::ChatPreview{.kind = "none"};
}

api::ChatRow chat_row(const json& chat, const RowContext& context) {
    const ChatKind kind = chat_kind(chat);
    const bool joined = is_member(chat);
    const json& recent = most_recent_message(chat);
    // unread_messages is read through seconds_of, so a number or a digit string works and anything
    // else is 0.
    const std::int64_t unread = seconds_of(member(chat, "unread_messages")).value_or(0);
    // The badge shows the unread count only for a joined, unmuted chat: 5 unread, joined and
    // unmuted gives 5, while muted or not joined gives 0.
    api::ChatRow row{
        .chat_id = chat_id_of(chat),
        .kind = kind_name(kind),
        .is_secure = is_secure(chat),
        .name = text_of(member(chat, "chat_name")),
        .description = text_of(member(chat, "chat_description")),
        .avatar = text_of(member(chat, "chat_avatar")),
        .creator = text_of(member(chat, "creator")),
        .is_creator = is_creator(chat, context.username),
        .is_member = joined,
        .is_favorite = is_favorite(chat),
        .is_muted = is_muted(chat),
        .unread = unread,
        .badge = unread != 0 && joined && !is_muted(chat) ? unread : 0,
        .read_mark = "none",
        .preview = row_preview(chat),
        .subscribers_count =
            seconds_of(member(member(chat, "additional_data"), "subscribers_count")).value_or(0),
        .last_message_id = last_message_id(chat),
        .menu = row_menu(chat, context.username),
    };
    const std::string status = text_of(member(recent, "status"));
    // read_mark stays "none" for saved messages and for any status other than read or delivered.
    if (kind != ChatKind::Saved && (status == "read" || status == "delivered")) {
        row.read_mark = status;
    }
    const auto time = seconds_of(member(recent, "creation_datetime"));
    // The time and its label are set only for members whose recent message has a parseable
    // creation time, so non-members show no time.
    if (joined && time) {
        row.time = *time;
        row.time_label =
            text_of(dates::label_of(context.labels, dates::LabelKind::ListTime, *time));
    }
    const json& event = member(member(chat, "additional_data"), "event");
    if (event.is_object()) {
        // The event id may be a number or a string; an empty id and unknown event types leave the
        // row's event fields as they were.
        if (const std::string id = id_text(member(event, "event_id")); !id.empty()) {
            row.event_id = id;
        }
        const std::string type = text_of(member(event, "event_type"));
        if (type == "future" || type == "past" || type == "repeatable") {
            row.event_type = type;
        }
    }
    return row;
}

std::vector<api::ChatRow> chat_rows(const json& list, const RowContext& context) {
    std::vector<api::ChatRow> rows;
    if (!list.is_array()) {
        return rows;
    }
    rows.reserve(list.size());
    for (const json& chat : list) {
        // Non-objects and invitation entries are skipped, so there can be fewer rows than the size
        // reserved.
        if (chat.is_object() && chat_id_of(chat) != kInvitationId) {
            rows.push_back(chat_row(chat, context));
        }
    }
    return rows;
}

api::ChatList chat_list(const ChatLists& lists, const json& counters, ListOptions options,
                        const RowContext& context) {
    // A segment is added only for a list with records. The events and favorites segments appear
    // when any of their lists has records, and inside them each group appears only when its own
    // list does.
    const auto non_empty = [](const json& list) { return list.is_array() && !list.empty(); };
    const bool have_events = non_empty(lists.events) || non_empty(lists.events_future) ||
                             non_empty(lists.events_past) || non_empty(lists.events_repeatable);
    const bool have_favorites = non_empty(lists.favorites) || non_empty(lists.favorites_personal) ||
                                non_empty(lists.favorites_public) ||
                                non_empty(lists.favorites_events);

    std::vector<api::ChatSegment> personal;
    if (non_empty(lists.personal)) {
        personal.push_back(
            api::ChatSegment{.segment = "personal",
                             .count = count_of(counters, "chats_personal"),
                             .groups = {group("all", merged(lists.personal, counters), context)}});
    }
    std::vector<api::ChatSegment> rest;
    if (non_empty(lists.public_chats)) {
        rest.push_back(api::ChatSegment{
            .segment = "public",
            .count = count_of(counters, "chats_public"),
            .groups = {group("all", merged(lists.public_chats, counters), context)}});
    }
    if (have_events) {
        api::ChatSegment events{
            .segment = "events", .count = count_of(counters, "chats_events"), .groups = {}};
        add_group(events.groups, "future", merged(lists.events_future, counters), context);
        add_group(events.groups, "past", merged(lists.events_past, counters), context);
        add_group(events.groups, "repeatable", merged(lists.events_repeatable, counters), context);
        rest.push_back(std::move(events));
    }
    std::optional<api::ChatSegment> favorites;
    if (have_favorites) {
        favorites = api::ChatSegment{
            .segment = "favorites", .count = count_of(counters, "chats_favorite"), .groups = {}};
        add_group(favorites->groups, "personal", merged(lists.favorites_personal, counters),
                  context);
        add_group(favorites->groups, "public", merged(lists.favorites_public, counters), context);
        add_group(favorites->groups, "events", merged(lists.favorites_events, counters), context);
    }

    api::ChatList list;
    // Favorites come first when options.favorites_first is set and last otherwise; in between come
    // personal, then public, then events, each only when present.
    if (favorites && options.favorites_first) {
        list.segments.push_back(std::move(*favorites));
        favorites.reset();
    }
    for (auto& segment : personal) {
        list.segments.push_back(std::move(segment));
    }
    for (auto& segment : rest) {
        list.segments.push_back(std::move(segment));
    }
    if (favorites) {
        list.segments.push_back(std::move(*favorites));
    }
    // The starting segment follows the option, but switches to public when there is no personal
    // list or options.tab is set.
    list.initial_segment = options.favorites_first ? "favorites" : "personal";
    if (!non_empty(lists.personal) || options.tab) {
        list.initial_segment = "public";
    }
    return list;
}

std::vector<api::ChatAction> screen_menu(const json& chat, std::string_view username,
                                         std::size_t participants) {
    // Search, details, customization and share always lead; the rest depends on being the creator,
    // membership, whether the chat is public and the participant count.
    std::vector<api::ChatAction> menu{entry("search"), entry("details"), entry("customization"),
                                      entry("share")};
    const bool creator = is_creator(chat, username);
    const bool joined = is_member(chat);
    const bool open_chat = is_public(chat);
    if (creator) {
        menu.push_back(entry("statistics"));
        menu.push_back(entry("edit"));
    }
    if (joined) {
        menu.push_back(entry("markAsRead"));
    }
    // In a private chat with exactly two participants, a member gets scheduleCall and
    // coinTransfer, and anyone gets makeCall. With three or more, a member gets only scheduleCall,
    // and the creator gets createPoll, in public chats too.
    if (joined && !open_chat && participants > 1) {
        menu.push_back(entry("scheduleCall"));
    }
    if (joined && !open_chat && participants == 2) {
        menu.push_back(entry("coinTransfer"));
    }
    if (participants > 2 && creator) {
        menu.push_back(entry("createPoll"));
    }
    if (participants == 2 && !open_chat) {
        menu.push_back(entry("makeCall"));
    }
    favorite_entry(menu, chat);
    if (joined) {
        mute_entry(menu, chat);
    }
    if (open_chat) {
        menu.push_back(entry("report"));
    }
    // Members get invite and leave at the end, everyone else join.
    if (joined) {
        menu.push_back(entry("invite"));
        menu.push_back(entry("leave"));
    } else {
        menu.push_back(entry("join"));
    }
    return menu;
}

// Uses the same test as scheduleCall without the membership check: a non-public chat with at least
// two participants.
bool shows_call_button(const json& chat, std::size_t participants) {
    return !is_public(chat) && participants > 1;
}

std::vector<std::string> call_participants(const json& participants, std::string_view username) {
    std::vector<std::string> names;
    if (!participants.is_array()) {
        return names;
    }
    // Entries without a user name and the user's own entry are left out, so the list holds
    // everyone else to call.
    for (const json& participant : participants) {
        const std::string user = text_of(member(participant, "user"));
        if (!user.empty() && user != username) {
            names.push_back(user);
        }
    }
    return names;
}

std::vector<api::Participant> participant_rows(const json& participants) {
    std::vector<api::Participant> rows;
    if (!participants.is_array()) {
        return rows;
    }
    for (const json& participant : participants) {
        const json& data = member(participant, "user_data");
        json id = member(participant, "id");
        // A missing or null id becomes 0, and an id of any other type is passed on as it is; every
        // participant gives a row even when its fields are absent.
        rows.push_back(api::Participant{.id = id.is_null() ? json(0) : std::move(id),
                                        .username = text_of(member(participant, "user")),
                                        .fullname = text_of(member(data, "fullname")),
                                        .avatar = text_of(member(data, "avatar"))});
    }
    return rows;
}

std::string share_link(std::string_view share_site, std::string_view chat_id) {
    std::string link(share_site);
    // All trailing slashes are removed, so "site//" and "site" with chat "42" both give
    // "site/chat/42".
    while (!link.empty() && link.back() == '/') {
        link.pop_back();
    }
    return link.append("/chat/").append(chat_id);
}

std::string call_record_name(std::int64_t milliseconds, std::string_view username,
                             std::string_view tail) {
    // Joins the parts with underscores: 1500, "user" and "abc123" give "call_1500_user_abc123".
    return std::string("call_")
        .append(std::to_string(milliseconds))
        .append("_")
        .append(username)
        .append("_")
        .append(tail);
}

std::string random_call_tail() {
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::array<std::uint8_t, 6> bytes{};
    crypto::fill_random(bytes);
    std::string tail;
    // Each random byte picks one of the 36 characters by remainder; byte 40 gives index 4, the
    // character "4". The tail is always six characters from 0-9 and a-z.
    for (const std::uint8_t byte : bytes) {
        tail.push_back(kDigits[byte % kDigits.size()]);
    }
    return tail;
}

}  // namespace corvexa::chats
