/*
 * Checks the chat list and chat screen rules with gtest: which entries are set aside as
 * invitations, how lists sort and split, how counters merge, what each row shows, which menus each
 * kind of chat offers, how chat_list orders its segments, and the call and share helpers. Records
 * are built by `chat` from defaults (a private, non-event chat the user "me" is subscribed to)
 * plus overrides. Every row is made with one shared date context whose language, zone and locale
 * are fixed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chats/chat_record.h"
#include "chats/chat_rows.h"

namespace corvexa::chats {
namespace {

using nlohmann::json;

// Top-level fields replace the defaults, but additional_data is merged with update, so overriding
// is_muted keeps is_subscribed true unless it is given too.
json chat(std::string id, json fields = json::object()) {
    json record = {{"chat_id", std::move(id)},
                   {"chat_name", "c"},
                   {"is_public", false},
                   {"is_event", false},
                   {"additional_data", {{"is_subscribed", true}}}};
    for (auto& [name, value] : fields.items()) {
        if (name == "additional_data") {
            record["additional_data"].update(value);
        } else {
            record[name] = value;
        }
    }
    return record;
}

// The time is stored as given, number or text, so sorting cases can mix 10 and "30"; any
// additional_data in `extra` stays beside the message.
json with_recent(std::string id, json time, json extra = json::object()) {
    extra["additional_data"]["most_recent_message"] = {{"creation_datetime", std::move(time)},
                                                       {"content", {{"text", "hi"}}}};
    return chat(std::move(id), std::move(extra));
}

std::vector<std::string> ids(const json& list) {
    std::vector<std::string> out;
    for (const json& record : list) {
        out.push_back(chat_id_of(record));
    }
    return out;
}

std::vector<std::string> actions(const std::vector<api::ChatAction>& menu) {
    std::vector<std::string> out;
    for (const auto& entry : menu) {
        out.push_back(entry.action);
    }
    return out;
}

// A function-local static, built once and shared by every test, with language, offset, zone and
// locale all fixed.
dates::DateLabels& labels() {
    static dates::DateLabels made(dates::DateConventions{.language = "en",
                                                         .zone_offset_minutes = 0,
                                                         .machine_zone = "UTC",
                                                         .machine_locale = "en_US"});
    return made;
}

// "me" is the user the creator fields below are compared against: a record whose creator is "me"
// counts as the user's own chat.
RowContext context(std::string username = "me") {
    return RowContext{.username = std::move(username), .labels = labels()};
}

// Chat id "0", as text or as the number 0, marks an entry to set aside; the other entries keep
// their order in `kept`.
TEST(ChatLists, InvitationEntriesAreSetAside) {
    const FetchedList fetched =
        set_aside_invitations(json::array({chat("5"), chat("0"), chat("6"), {{"chat_id", 0}}}));
    EXPECT_EQ(ids(fetched.kept), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(fetched.set_aside.size(), 2U);
    // A row is never made of one, whatever list it is in.
    EXPECT_EQ(chat_rows(json::array({chat("0"), chat("7")}), context()).size(), 1U);
}

TEST(ChatLists, SortingIsNewestFirstAndStable) {
    struct Case {
        const char* name;
        json list;
        bool public_list;
        std::vector<std::string> order;
    };
    // Text times compare as numbers ("30" beats 20). Chats with no message follow the others in
    // server order, and the tie at 5 keeps input order. In the public list, members come first
    // (m1, then m2 with no message) and non-members follow newest first (y at 60 before x at 50).
    const Case cases[] = {
        {"personal, newest first, numeric text times",
         json::array({with_recent("a", 10), with_recent("b", "30"), with_recent("c", 20)}),
         false,
         {"b", "c", "a"}},
        {"personal, chats without a message last in server order",
         json::array(
             {chat("n1"), with_recent("a", 5), chat("n2"), with_recent("b", 5), chat("n3")}),
         false,
         {"a", "b", "n1", "n2", "n3"}},
        {"public, members first",
         json::array({with_recent("x", 50, {{"additional_data", {{"is_subscribed", false}}}}),
                      with_recent("m1", 10), chat("m2"),
                      with_recent("y", 60, {{"additional_data", {{"is_subscribed", false}}}})}),
         true,
         {"m1", "m2", "y", "x"}},
    };
    for (const auto& c : cases) {
        json list = c.list;
        // Both sorts work in place on the copy.
        c.public_list ? sort_public(list) : sort_personal(list);
        EXPECT_EQ(ids(list), c.order) << c.name;
    }
}

// An event's group comes from additional_data.event.event_type; the "unknown" entry lands in none
// of the three, and f and f2 keep their order.
TEST(ChatLists, EventsAndFavoritesSplitByKind) {
    const auto event = [](std::string id, std::string type, bool is_public_chat = false) {
        return chat(std::move(id), {{"is_event", true},
                                    {"is_public", is_public_chat},
                                    {"additional_data", {{"event", {{"event_type", type}}}}}});
    };
    const EventSplit events = split_events(
        json::array({event("f", "future"), event("p", "past"), event("r", "repeatable"),
                     event("u", "unknown"), event("f2", "future")}));
    EXPECT_EQ(ids(events.future), (std::vector<std::string>{"f", "f2"}));
    EXPECT_EQ(ids(events.past), (std::vector<std::string>{"p"}));
    EXPECT_EQ(ids(events.repeatable), (std::vector<std::string>{"r"}));

    // The public event chat goes to events, not public_chats: the event kind wins over is_public.
    const FavoriteSplit favorites = split_favorites(
        json::array({chat("pe"), chat("pu", {{"is_public", true}}), event("ev", "past", true)}));
    EXPECT_EQ(ids(favorites.personal), (std::vector<std::string>{"pe"}));
    EXPECT_EQ(ids(favorites.public_chats), (std::vector<std::string>{"pu"}));
    EXPECT_EQ(ids(favorites.events), (std::vector<std::string>{"ev"}));
}

// Counters come from each_chat keyed by chat id: messages sets unread_messages and last_message
// replaces the most recent message's content.
TEST(ChatLists, CountersMergeSetsUnreadAndTheLastContent) {
    json list =
        json::array({chat("1", {{"unread_messages", 9}}), chat("2", {{"unread_messages", 4}}),
                     chat("3", {{"unread_messages", 7}})});
    const json counters = {
        {"each_chat",
         {{"1", {{"messages", 3}, {"last_message", {{"content", {{"text", "new"}}}}}}},
          {"2", {{"last_message", {{"content", {{"media", json::array()}}}}}}}}}};
    merge_counters(list, counters);
    EXPECT_EQ(list[0]["unread_messages"], 3);
    EXPECT_EQ(list[0]["additional_data"]["most_recent_message"]["content"]["text"], "new");
    EXPECT_EQ(list[1]["unread_messages"], 0) << "messages absent counts as 0";
    EXPECT_EQ(list[2]["unread_messages"], 7) << "no entry: unchanged";
    // A counters object without each_chat leaves every record as it was.
    json untouched = list;
    merge_counters(untouched, json{{"chats_personal", 1}});
    EXPECT_EQ(untouched, list);
}

// Each case checks the preview kind, the badge, the read mark, and that the time and its label are
// shown together or not at all.
TEST(ChatRows, BadgePreviewReadMarkAndTime) {
    // Any encrypt_data content shows as deleted, while its status and time still give the read
    // mark and the time.
    const json secure_recent = {{"content", {{"encrypt_data", "00"}}},
                                {"status", "read"},
                                {"creation_datetime", 1700000000}};
    struct Case {
        const char* name;
        json record;
        std::string preview;
        std::int64_t badge;
        std::string read_mark;
        bool has_time;
    };
    // Muting, or not being a member, hides the badge. A public chat's non-member sees the
    // description and no time even with a recent message. A message without creation_datetime
    // gives no time. The name "cx_sm_title" marks saved messages, which have their own preview and
    // no read mark.
    const Case cases[] = {
        {"member with text", with_recent("1", 1700000000, {{"unread_messages", 2}}), "text", 2,
         "none", true},
        {"muted member: no badge",
         with_recent("1", 1, {{"unread_messages", 2}, {"additional_data", {{"is_muted", true}}}}),
         "text", 0, "none", true},
        {"not a member: description, no badge, no date",
         with_recent("1", 1,
                     {{"unread_messages", 5},
                      {"chat_description", "about"},
                      {"is_public", true},
                      {"additional_data", {{"is_subscribed", false}}}}),
         "description", 0, "none", false},
        {"encrypted content reads as deleted",
         chat("1", {{"additional_data", {{"most_recent_message", secure_recent}}}}), "deleted", 0,
         "read", true},
        {"media",
         chat("1", {{"additional_data",
                     {{"most_recent_message",
                       {{"content", {{"media", json::array({json::object()})}}},
                        {"status", "delivered"}}}}}}),
         "media", 0, "delivered", false},
        {"no most recent message, no description", chat("1"), "none", 0, "none", false},
        {"saved messages: its own text, no read mark",
         chat("1", {{"chat_name", "cx_sm_title"},
                    {"additional_data", {{"most_recent_message", secure_recent}}}}),
         "saved", 0, "none", true},
    };
    for (const auto& c : cases) {
        const api::ChatRow row = chat_row(c.record, context());
        EXPECT_EQ(row.preview.kind, c.preview) << c.name;
        EXPECT_EQ(row.badge, c.badge) << c.name;
        EXPECT_EQ(row.read_mark, c.read_mark) << c.name;
        EXPECT_EQ(row.time.has_value(), c.has_time) << c.name;
        EXPECT_EQ(!row.time_label.empty(), c.has_time) << c.name;
    }
    // A URL in the text becomes a link in the preview's html.
    const api::ChatRow linked = chat_row(
        chat("1", {{"additional_data",
                    {{"most_recent_message", {{"content", {{"text", "at https://x.org"}}}}}}}}),
        context());
    EXPECT_NE(linked.preview.html->find("<a href=\"https://x.org\""), std::string::npos);
}

TEST(ChatRows, RowMenusByKindMembershipAndCreator) {
    struct Case {
        const char* name;
        json record;
        std::vector<std::string> menu;
    };
    const json not_member = {{"is_subscribed", false}};
    // Menus differ in order as well as content. Personal chats put markAsRead before
    // addToFavorites and public chats after it, while event chats add jumpToEvent after jump and
    // put markAsRead first whatever their kind. Non-members lose markAsRead and get join instead
    // of leave. In these cases, report appears only for public chats and delete only for the
    // creator, except on public chat "1". Saved messages offer only jump.
    const Case cases[] = {
        {"saved messages", chat("3", {{"chat_name", "cx_sm_title"}}), {"jump"}},
        {"personal, member, creator",
         chat("3", {{"creator", "me"}}),
         {"jump", "markAsRead", "addToFavorites", "mute", "leave", "delete"}},
        {"personal, not member, favorite and muted",
         chat("3", {{"additional_data",
                     {{"is_subscribed", false}, {"is_favorite", true}, {"is_muted", true}}}}),
         {"jump", "removeFromFavorites", "unmute", "join"}},
        {"public, member",
         chat("3", {{"is_public", true}}),
         {"jump", "addToFavorites", "markAsRead", "mute", "report", "leave"}},
        {"public, not member, creator",
         chat("3", {{"is_public", true}, {"creator", "me"}, {"additional_data", not_member}}),
         {"jump", "addToFavorites", "report", "join", "delete"}},
        {"public chat 1 of its creator never offers delete",
         chat("1", {{"is_public", true}, {"creator", "me"}}),
         {"jump", "addToFavorites", "markAsRead", "mute", "report", "leave"}},
        {"public event chat",
         chat("3", {{"is_public", true}, {"is_event", true}}),
         {"jump", "jumpToEvent", "markAsRead", "addToFavorites", "mute", "report", "leave"}},
        {"personal event chat of its creator",
         chat("3", {{"is_event", true}, {"creator", "me"}}),
         {"jump", "jumpToEvent", "markAsRead", "addToFavorites", "mute", "leave", "delete"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(actions(row_menu(c.record, "me")), c.menu) << c.name;
    }
}

TEST(ChatScreen, MenuByCreatorMembershipAndParticipants) {
    struct Case {
        const char* name;
        json record;
        std::size_t participants;
        std::vector<std::string> menu;
        bool call_button;
    };
    // Every screen menu here starts with these four actions.
    const std::vector<std::string> head = {"search", "details", "customization", "share"};
    const auto with_head = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // With two participants, coinTransfer and makeCall appear. With three, the creator gets
    // statistics, edit and createPoll instead, and another user gets none of these. With one,
    // scheduleCall and the call button go. A public chat's non-member sees neither markAsRead nor
    // the call button, even with two participants.
    const Case cases[] = {
        {"two-person personal chat", chat("3"), 2,
         with_head({"markAsRead", "scheduleCall", "coinTransfer", "makeCall", "addToFavorites",
                    "mute", "invite", "leave"}),
         true},
        {"three-person chat of its creator", chat("3", {{"creator", "me"}}), 3,
         with_head({"statistics", "edit", "markAsRead", "scheduleCall", "createPoll",
                    "addToFavorites", "mute", "invite", "leave"}),
         true},
        {"three-person chat of another creator", chat("3", {{"creator", "you"}}), 3,
         with_head({"markAsRead", "scheduleCall", "addToFavorites", "mute", "invite", "leave"}),
         true},
        {"public chat, not a member",
         chat("3", {{"is_public", true}, {"additional_data", {{"is_subscribed", false}}}}), 2,
         with_head({"addToFavorites", "report", "join"}), false},
        {"one participant", chat("3"), 1,
         with_head({"markAsRead", "addToFavorites", "mute", "invite", "leave"}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(actions(screen_menu(c.record, "me", c.participants)), c.menu) << c.name;
        EXPECT_EQ(shows_call_button(c.record, c.participants), c.call_button) << c.name;
    }
}

TEST(ChatList, SegmentsTheirOrderCountsAndTheFirstShown) {
    ChatLists lists;
    lists.personal = json::array({chat("p")});
    lists.public_chats = json::array({chat("u", {{"is_public", true}})});
    lists.favorites = json::array({chat("p")});
    lists.favorites_personal = lists.favorites;
    // Segment counts come from these counters, not from list sizes: personal shows 2 although it
    // holds one chat.
    const json counters = {{"chats_personal", 2}, {"chats_public", 0}, {"chats_favorite", 1}};
    const auto segments = [](const api::ChatList& list) {
        std::vector<std::string> out;
        for (const auto& segment : list.segments) {
            out.push_back(segment.segment + ":" + std::to_string(segment.count));
        }
        return out;
    };
    // With no options the order is personal, public, favorites, and personal is the one shown
    // first.
    const api::ChatList normal = chat_list(lists, counters, {}, context());
    EXPECT_EQ(segments(normal), (std::vector<std::string>{"personal:2", "public:0", "favorites:1"}))
        << "events left out: empty";
    EXPECT_EQ(normal.initial_segment, "personal");

    // favorites_first moves the favorites segment to the front and shows it first; its first group
    // is the personal favorites.
    const api::ChatList favorites_first =
        chat_list(lists, counters, {.favorites_first = true}, context());
    EXPECT_EQ(segments(favorites_first),
              (std::vector<std::string>{"favorites:1", "personal:2", "public:0"}));
    EXPECT_EQ(favorites_first.initial_segment, "favorites");
    EXPECT_EQ(favorites_first.segments[0].groups.at(0).group, "personal");

    // The tab option makes public the segment shown first.
    EXPECT_EQ(chat_list(lists, counters, {.tab = true}, context()).initial_segment, "public");
    // With no personal chats, favorites_first still shows public first, though the favorites
    // segment holds a chat.
    ChatLists no_personal = lists;
    no_personal.personal = json::array();
    EXPECT_EQ(
        chat_list(no_personal, counters, {.favorites_first = true}, context()).initial_segment,
        "public");

    ChatLists events;
    events.events_past = json::array({chat("e", {{"is_event", true}})});
    events.events = events.events_past;
    // With no counters and only past events, one segment remains and holds only the past group;
    // the empty segments and groups are dropped.
    const api::ChatList only_events = chat_list(events, json::object(), {}, context());
    ASSERT_EQ(only_events.segments.size(), 1U);
    ASSERT_EQ(only_events.segments[0].groups.size(), 1U);
    EXPECT_EQ(only_events.segments[0].groups[0].group, "past");
}

TEST(ChatScreen, CallParticipantsShareLinkAndCallName) {
    const json participants = json::array({{{"user", "a"}}, {{"user", "me"}}, {{"user", "b"}}});
    // call_participants drops the user's own entry and keeps the others in their order.
    EXPECT_EQ(call_participants(participants, "me"), (std::vector<std::string>{"a", "b"}));
    // share_link appends "chat/<id>" to the site, which here ends with a slash.
    EXPECT_EQ(share_link("http://share.site/", "42"), "http://share.site/chat/42");
    // The call record name joins "call", the time value, the user and the tail with underscores.
    EXPECT_EQ(call_record_name(1700000000123, "me", "abc123"), "call_1700000000123_me_abc123");
    // The tail is random, so only its length of six and its alphabet of lowercase letters and
    // digits are checked.
    const std::string tail = random_call_tail();
    EXPECT_EQ(tail.size(), 6U);
    EXPECT_EQ(tail.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

}  // namespace
}  // namespace corvexa::chats
