/*
 * Tests the pure rules behind conversations on handmade records. These cover the kind, action
 * notice, html, readers and media a message record turns into; where a conversation opens and who
 * may send; merging by id, quote blocks and action content; when a read mark is due; outbox round
 * trips and delivery rounds; and what an incoming socket frame does to the open chat. Records come
 * from one helper that fills in the common fields, and views are made with a fixed English, UTC
 * context.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "crypto/random.h"
#include "messages/conversation_rules.h"
#include "messages/frame_rules.h"
#include "messages/message_view.h"
#include "messages/outbox.h"
#include "messages/read_marks.h"
#include "messages/secure_content.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;

// Built once on first use and shared by every view context in this file. English and UTC keep the
// labels the same on any machine.
dates::DateLabels& labels() {
    static dates::DateLabels made(dates::DateConventions{.language = "en",
                                                         .zone_offset_minutes = 0,
                                                         .machine_zone = "UTC",
                                                         .machine_locale = "en_US"});
    return made;
}

// The viewer is "me", so records authored by "me" are own messages, and "me" is the reader left
// out of reader lists.
ViewContext context() {
    return ViewContext{.username = "me", .labels = labels()};
}

// Makes a record in chat "5" by "you". `extra` overrides or adds top-level fields, because
// update() replaces existing keys such as author.
json record(std::int64_t id, json content, json extra = json::object()) {
    json made = {{"message_id", id},
                 {"chat", "5"},
                 {"author", "you"},
                 {"author_avatar", "a.png"},
                 {"content", std::move(content)},
                 {"creation_datetime", 1700000000}};
    made.update(extra);
    return made;
}

// Deletion wins over leftover text. A poll named in content without a top-level poll object shows
// as a deleted poll. A string in encrypt_data means the content was never decrypted.
TEST(MessageViews, KindsByRecord) {
    struct Case {
        const char* name;
        json record;
        std::string kind;
    };
    const Case cases[] = {
        {"text", record(1, {{"text", "hi"}}), "message"},
        {"media only", record(1, {{"media", json::array({{{"type", "image"}}})}}), "message"},
        {"deleted with leftover text", record(1, {{"text", "still here"}}, {{"is_deleted", true}}),
         "deleted"},
        {"deleted and empty", record(1, json::object(), {{"is_deleted", true}}), "deleted"},
        {"poll named but not joined", record(1, {{"poll", 7}}), "deletedPoll"},
        {"poll joined", record(1, {{"poll", 7}}, {{"poll", {{"id", 7}}}}), "message"},
        {"action", record(1, {{"action", "join_chat"}, {"user", {{"username", "u"}}}}), "action"},
        {"deleted chat notice", record(1, {{"action", "deleted chat"}}), "hidden"},
        {"still encrypted", record(1, {{"encrypt_data", std::string(60, 'a')}}), "undecryptable"},
        {"empty content", record(1, json::object()), "hidden"},
    };
    for (const auto& c : cases) {
        const api::MessageView view = message_view(c.record, context());
        EXPECT_EQ(view.kind, c.kind) << c.name;
        // Every kind other than a message must carry empty html, so no text from a deleted, hidden
        // or undecryptable record is shown.
        if (c.kind != "message") {
            EXPECT_EQ(view.html, "") << c.name << ": no text leaks into a box or a notice";
        }
    }
}

TEST(MessageViews, ActionNoticesNameTheActorAndTheCode) {
    struct Case {
        json content;
        std::string actor;
        std::string code;
    };
    // The actor is the full name unless that is blank, in which case it is the username.
    // Past-tense action names map to codes, and an unknown code passes through as it is.
    const Case cases[] = {
        {{{"action", "joined chat"}, {"user", {{"username", "u"}, {"fullname", "U Ser"}}}},
         "U Ser",
         "join_chat"},
        {{{"action", "left chat"}, {"user", {{"username", "u"}, {"fullname", " "}}}},
         "u",
         "left_chat"},
        {{{"action", "created chat"}, {"user", {{"username", "u"}}}}, "u", "created_chat"},
        {{{"action", "something_new"}, {"user", {{"username", "u"}}}}, "u", "something_new"},
    };
    for (const auto& c : cases) {
        json content = c.content;
        // The timestamp is given as a string, the way action_content below writes it, and it still
        // yields a clock label.
        content["timestamp"] = "1700000000";
        const api::MessageView view = message_view(record(1, content), context());
        ASSERT_TRUE(view.action.has_value()) << c.code;
        EXPECT_EQ(view.action->actor, c.actor);
        EXPECT_EQ(view.action->code, c.code);
        EXPECT_FALSE(view.action->clock_label.empty());
    }
}

TEST(MessageViews, TextIsLinkedAndOwnReadersAreListed) {
    // The own reader "me" is dropped from the list. Of the four other readers, three are listed
    // and more_readers says there are more.
    json own = record(3, {{"text", "<b>x</b> https://x.org javascript:alert(1)"}},
                      {{"author", "me"},
                       {"readed_by", json::array({{{"username", "me"}},
                                                  {{"username", "a"}, {"user_avatar", "1"}},
                                                  {{"username", "b"}},
                                                  {{"username", "c"}},
                                                  {{"username", "d"}}})}});
    const api::MessageView view = message_view(own, context());
    EXPECT_TRUE(view.is_own);
    // The bold tag stays as markup, the https address is linked and the javascript text stays
    // plain.
    EXPECT_EQ(view.html,
              "<b>x</b> <a href=\"https://x.org\" target=\"_blank\" "
              "rel=\"noopener noreferrer\">https://x.org</a> javascript:alert(1)");
    ASSERT_EQ(view.readers.size(), 3U);
    EXPECT_EQ(view.readers[0].username, "a");
    EXPECT_TRUE(view.more_readers);
    EXPECT_EQ(view.state, "sent");
    EXPECT_FALSE(view.time_label.empty());
    EXPECT_FALSE(view.day_label.empty());
}

TEST(MessageViews, MediaItemsAreDrawnReady) {
    const std::string image =
        "http://media.test-api.localhost:8787/sfs/you/2026-12-14/7/ab12.300.600.jpg";
    const std::string video = "http://media.test-api.localhost:8787/sfs/you/2026-12-14/8/clip.mp4";
    // Nine entries give seven views: the bare string and the item with a javascript link are
    // dropped.
    const json media = json::array({
        {{"id", "k1"}, {"type", "image"}, {"url", image}, {"status", "upload"}},
        {{"id", "k2"}, {"type", "video"}, {"url", video}, {"poster", "https://p/x.jpg"}},
        {{"id", "k3"}, {"type", "file"}, {"status", "uploading"}},
        {{"id", "k4"},
         {"type", "video"},
         {"url", video},
         {"status", "loading"},
         {"img", "https://p/i.jpg"}},
        {{"id", 5}, {"type", "sticker"}, {"url", "https://f/report.pdf?x=1"}},
        {{"id", "k6"}, {"type", "audio"}, {"url", ""}, {"img", "https://p/i.jpg"}},
        "not an item",
        // A sender's links that are no web addresses are never drawn.
        {{"id", "k7"}, {"type", "file"}, {"url", "javascript:alert(1)"}},
        {{"id", "k8"}, {"type", "video"}, {"url", "HTTPS://v/c.mp4"}, {"poster", "data:x"}},
    });
    const api::MessageView view = message_view(record(1, {{"media", media}}), context());
    ASSERT_EQ(view.media.size(), 7U);
    struct Expected {
        std::string id, kind, url, poster;
        bool uploading;
        std::optional<std::int64_t> width, height;
        std::string file_name;
    };
    // k4 is still loading, so it shows no url and its img is not taken as a poster. k6 has an
    // empty url, so it counts as uploading but keeps its img as the poster. A numeric id becomes
    // text and a sticker is shown as a file. k8 keeps its upper-case HTTPS url but loses its data
    // poster.
    const Expected expected[] = {
        {"k1", "image", image, "", false, 353, 177, "ab12.300.600.jpg"},
        {"k2", "video", video, "https://p/x.jpg", false, std::nullopt, std::nullopt, "clip.mp4"},
        {"k3", "file", "", "", true, std::nullopt, std::nullopt, ""},
        {"k4", "video", "", "", true, std::nullopt, std::nullopt, ""},  // a link's poster only
        {"5", "file", "https://f/report.pdf?x=1", "", false, std::nullopt, std::nullopt,
         "report.pdf"},
        {"k6", "audio", "", "https://p/i.jpg", true, std::nullopt, std::nullopt, ""},
        {"k8", "video", "HTTPS://v/c.mp4", "", false, std::nullopt, std::nullopt, "c.mp4"},
    };
    for (std::size_t i = 0; i < view.media.size(); ++i) {
        const api::MediaView& item = view.media[i];
        const Expected& want = expected[i];
        EXPECT_EQ(item.id, want.id) << i;
        EXPECT_EQ(item.kind, want.kind) << i;
        EXPECT_EQ(item.url, want.url) << i;
        EXPECT_EQ(item.poster, want.poster) << i;
        EXPECT_EQ(item.uploading, want.uploading) << i;
        EXPECT_EQ(item.width, want.width) << i;
        EXPECT_EQ(item.height, want.height) << i;
        EXPECT_EQ(item.file_name, want.file_name) << i;
    }
    EXPECT_EQ(view.upload_state, "none");

    api::MessageView shown = view;
    // show_media rewrites each shown link through the given function. An uploading item's empty
    // url stays empty rather than being mapped.
    show_media(shown, [](std::string_view link) { return "shown:" + std::string(link); });
    EXPECT_EQ(shown.media[0].url, "shown:" + image);
    EXPECT_EQ(shown.media[1].poster, "shown:https://p/x.jpg");
    EXPECT_EQ(shown.media[2].url, "") << "nothing to show while uploading";
}

TEST(ConversationRules, DividerAndOpeningPosition) {
    const json chat = {{"chat_id", "5"}, {"additional_data", {{"last_message_id", 2}}}};
    const json no_last = {{"chat_id", "5"}, {"additional_data", json::object()}};
    const json messages = json::array(
        {record(1, {{"text", "a"}}), record(2, {{"text", "b"}}), record(3, {{"text", "c"}})});
    EXPECT_EQ(divider_before(chat, 4), 2);
    EXPECT_EQ(divider_before(chat, 0), std::nullopt);
    struct Case {
        const char* name;
        json chat;
        json messages;
        std::string hash;
        std::optional<std::int64_t> at;
    };
    // The hash wins when it names a listed message; otherwise the chat's last_message_id is used
    // if that message is listed. With no last_message_id, or with no messages, the conversation
    // opens at the bottom (nothing).
    const Case cases[] = {
        {"hash listed", chat, messages, "#3", 3},
        {"hash not listed: last message id", chat, messages, "#9", 2},
        {"no hash", chat, messages, "", 2},
        {"last message id not listed: bottom", chat, json::array({record(7, {{"text", "x"}})}), "",
         std::nullopt},
        {"no last message id: bottom, whatever the hash", no_last, messages, "#3", std::nullopt},
        {"no messages", chat, json::array(), "#3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(open_at(c.chat, c.messages, c.hash), c.at) << c.name;
    }
}

TEST(ConversationRules, WhoMaySend) {
    const json member = {{"additional_data", {{"is_subscribed", true}}}};
    json secure = member;
    secure["is_secure"] = true;
    // A secure chat needs the key on this device. Membership is read from
    // additional_data.is_subscribed.
    EXPECT_EQ(can_send(member, false), CanSend::Yes);
    EXPECT_EQ(can_send(secure, true), CanSend::Yes);
    EXPECT_EQ(can_send(secure, false), CanSend::NoKey);
    // A non-subscriber gets NotMember even when the key is held.
    EXPECT_EQ(can_send(json{{"additional_data", {{"is_subscribed", false}}}}, true),
              CanSend::NotMember);
}

TEST(ConversationRules, MergeByIdReplacesOrAppends) {
    json messages = json::array({record(1, {{"text", "a"}})});
    // merge_by_id returns false when it replaced a message with the same id, and true when it
    // appended a new one.
    EXPECT_FALSE(merge_by_id(messages, record(1, {{"text", "edited"}})));
    EXPECT_TRUE(merge_by_id(messages, record(2, {{"text", "b"}})));
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0]["content"]["text"], "edited");
    json by_text_id = json::array({record(4, {{"text", "x"}, {"client_id", "c-4"}})});
    // Lookup by the client_id inside content returns the whole record, or null JSON when nothing
    // matches.
    EXPECT_EQ(find_by_client_id(by_text_id, "c-4")["message_id"], 4);
    EXPECT_TRUE(find_by_client_id(by_text_id, "c-5").is_null());
}

TEST(ConversationRules, QuoteBlockAndActionContent) {
    const json quoted = record(9, {{"text", "q"}});
    const json with_names = quote_block(quoted, {{"first_name", "Ann"}, {"last_name", "Lee"}});
    // The username gets an @ prefix. The first and last names are added to the full name only when
    // both are present, as the first-name-only call shows.
    EXPECT_EQ(with_names["user"]["username"], "@you");
    EXPECT_EQ(with_names["user"]["fullname"], "@you Ann Lee");
    EXPECT_EQ(with_names["user"]["avatar"], "a.png");
    EXPECT_EQ(with_names["message_id"], 9);
    EXPECT_EQ(with_names["quote"], quoted);
    EXPECT_EQ(quote_block(quoted, {{"first_name", "Ann"}})["user"]["fullname"], "@you");

    // A blank middle name is skipped and a null avatar becomes an empty string.
    const json actor = own_actor("me", "Ann", " ", "Lee", nullptr);
    EXPECT_EQ(actor, (json{{"username", "me"}, {"fullname", "Ann Lee"}, {"avatar", ""}}));
    // The numeric timestamp is written as a string in the action content.
    EXPECT_EQ(action_content(actor, "join_chat", 1700000000),
              (json{{"user", actor}, {"action", "join_chat"}, {"timestamp", "1700000000"}}));
}

TEST(ReadMarks, OnlyTheLastCallOfAQuietSecondAndRisingIds) {
    ReadMarks marks;
    // note_visible returns a token for each call. due_read_mark with an older token gives nothing,
    // so only the last call of a quiet second reports.
    const auto first = note_visible(marks, 10);
    const auto second = note_visible(marks, 12);
    EXPECT_EQ(due_read_mark(marks, first, true), std::nullopt) << "superseded within the second";
    EXPECT_EQ(due_read_mark(marks, second, true), 12);
    const auto lower = note_visible(marks, 8);
    // An id at or below the one already reported gives nothing, and a non-member never reports, so
    // reported stays at 12.
    EXPECT_EQ(due_read_mark(marks, lower, true), std::nullopt) << "scrolling back up";
    const auto same = note_visible(marks, 12);
    EXPECT_EQ(due_read_mark(marks, same, true), std::nullopt);
    const auto higher = note_visible(marks, 20);
    EXPECT_EQ(due_read_mark(marks, higher, false), std::nullopt) << "members only";
    EXPECT_EQ(marks.reported, 12);
}

TEST(Outbox, RoundTripAndDeliveryRounds) {
    const std::vector<OutboxEntry> entries = {
        {.local_id = "a", .chat_id = "1", .content = {{"text", "1"}}},
        {.local_id = "b", .chat_id = "2", .content = {{"text", "2"}}, .refused = true},
        {.local_id = "c",
         .chat_id = "1",
         .content = {{"text", "3"}},
         .state = "failed",
         .attempted = true},
    };
    // Entries survive a write and a read with their state, attempted and refused flags kept.
    const std::vector<OutboxEntry> read = read_outbox(write_outbox(entries));
    ASSERT_EQ(read.size(), 3U);
    EXPECT_EQ(read[2].state, "failed");
    EXPECT_TRUE(read[2].attempted);
    EXPECT_TRUE(read[1].refused);
    // Refused entries are left out of a round. With a chat id only that chat's entries count, and
    // chat 2 holds only the refused entry, so its round is empty.
    EXPECT_EQ(delivery_round(read, std::nullopt), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(delivery_round(read, "2"), std::vector<std::string>{});
    // Input that is not a list, and entries without a chat id, read as nothing.
    EXPECT_EQ(read_outbox(json{{"not", "a list"}}).size(), 0U);
    EXPECT_EQ(read_outbox(json::array({{{"local_id", "x"}}})).size(), 0U) << "no chat";
}

TEST(Frames, OnlyTheOpenChatsFramesAct) {
    const crypto::Bytes key = crypto::random_bytes(32);
    const crypto::Bytes other = crypto::random_bytes(32);
    // Builds the frame text of message 5 in the given chat; the chat may be a number or a string.
    const auto frame = [](json chat, json content) {
        return json{{"message_id", 5}, {"chat", std::move(chat)}, {"content", std::move(content)}}
            .dump();
    };
    struct Case {
        const char* name;
        std::string text;
        FrameEffect effect;
    };
    // With "5" as the open chat, a numeric chat 5 matches, and frames of chat 6 are ignored
    // whatever they hold. A wrong key gives Undecryptable. Content with nothing to show is ignored
    // unless the record is marked deleted.
    const Case cases[] = {
        {"greeting", "Authentication successful.", FrameEffect::Ignore},
        {"not JSON", "{oops", FrameEffect::Drop},
        {"message of this chat, id as number", frame(5, {{"text", "hi"}}), FrameEffect::Message},
        {"message of another chat", frame("6", {{"text", "hi"}}), FrameEffect::Ignore},
        {"deleted chat naming this chat", frame("5", {{"action", "deleted chat"}}),
         FrameEffect::ChatDeleted},
        {"deleted chat naming another chat", frame("6", {{"action", "deleted chat"}}),
         FrameEffect::Ignore},
        {"deleted chat naming none", json{{"content", {{"action", "deleted chat"}}}}.dump(),
         FrameEffect::Ignore},
        {"action of this chat", frame("5", {{"action", "join_chat"}}), FrameEffect::ChatChanged},
        {"action of another chat", frame("6", {{"action", "join_chat"}}), FrameEffect::Ignore},
        {"encrypted with this chat's key", frame("5", encrypt_content({{"text", "s"}}, key)),
         FrameEffect::Message},
        {"encrypted with another key", frame("5", encrypt_content({{"text", "s"}}, other)),
         FrameEffect::Undecryptable},
        {"encrypted frame of another chat", frame("6", encrypt_content({{"text", "s"}}, other)),
         FrameEffect::Ignore},
        {"nothing to show", frame("5", {{"ogp", json::array()}}), FrameEffect::Ignore},
        {"a deleted message, its content emptied",
         json{{"message_id", 5}, {"chat", 5}, {"content", json::object()}, {"is_deleted", true}}
             .dump(),
         FrameEffect::Message},
        {"an empty content not deleted",
         json{{"message_id", 5}, {"chat", 5}, {"content", json::object()}, {"is_deleted", false}}
             .dump(),
         FrameEffect::Ignore},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_frame(c.text, "5", crypto::ByteView(key)).effect, c.effect) << c.name;
    }
    // A decrypted frame's record carries the plain content.
    const FrameOutcome decrypted =
        read_frame(frame("5", encrypt_content({{"text", "s"}}, key)), "5", crypto::ByteView(key));
    EXPECT_EQ(decrypted.record["content"]["text"], "s");
    // With no key on the device, an encrypted frame of this chat is undecryptable rather than
    // ignored.
    EXPECT_EQ(
        read_frame(frame("5", encrypt_content({{"text", "s"}}, key)), "5", std::nullopt).effect,
        FrameEffect::Undecryptable)
        << "no key on this device";
}

}  // namespace
}  // namespace corvexa::messages
