/*
 * Seeds a demo database in one pass. seed_demo finds or creates three accounts by username. Only
 * when the first two share no direct chat yet does it build the chats, stored media, a poll,
 * edits, reactions, read marks and a call history. Conversations are constant Line tables: `who`
 * indexes a per-chat span of accounts and `ago` is subtracted from one `now`, so every timestamp
 * moves with the run. Message ids follow insertion order, and read marks and the counters computed
 * last depend on that order.
 */
#include "devserver/demo_seed.h"

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "devserver/accounts.h"
#include "devserver/db.h"
#include "devserver/demo_media.h"
#include "devserver/file_store.h"
#include "devserver/ops/chat_events.h"
#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/counters.h"
#include "devserver/ops/message_marks.h"
#include "devserver/ops/poll_store.h"
#include "devserver/ops/storage_files.h"

namespace corvexa::devserver {
namespace {

// Looks the account up by username first, so an existing one comes back as stored even if its
// names or email differ from `demo`; only a missing account is created, with an empty phone.
Account ensure_account(Database& db, const DemoAccount& demo, UnixSeconds now) {
    if (auto account = find_account_by_username(db, demo.username)) {
        return std::move(*account);
    }
    return create_account(db,
                          NewAccount{.username = std::string(demo.username),
                                     .first_name = std::string(demo.first_name),
                                     .last_name = std::string(demo.last_name),
                                     .email = std::string(demo.email),
                                     .phone = ""},
                          now);
}

// Durations in seconds to match UnixSeconds; kHour is 3600.
constexpr UnixSeconds kMinute = 60;
constexpr UnixSeconds kHour = 60 * kMinute;

// One line of a seeded conversation: who (an index into the chat's people) and when (seconds
// before now).
struct Line {
    // Index into the span given to write_lines; it must be below that span's size, so a `who` of 2
    // needs three accounts.
    int who;
    // Subtracted from now, so a larger value is older; the tables list lines oldest first so that
    // ids and times rise together.
    UnixSeconds ago;
    std::string_view text;
};

// Writes the lines; each author has read everything up to their own message.
void write_lines(Database& db, std::int64_t chat_id, std::span<const Account> people,
                 std::span<const Line> lines, UnixSeconds now) {
    // Messages are added in table order, which fixes their ids; their timestamps come only from
    // `ago`.
    for (const Line& line : lines) {
        const Account& author = people[static_cast<std::size_t>(line.who)];
        const auto id =
            add_message(db, chat_id, author.id, Json{{"text", line.text}}, now - line.ago);
        // Raises the author's mark to their own new message, so an author's own lines are never
        // left unread for them.
        raise_read_mark(db, chat_id, author.id, id);
    }
}

// Everyone but `reader` has read the whole chat; `reader` all but the last `unread` messages.
void read_all_but(Database& db, std::int64_t chat_id, std::span<const Account> people,
                  const Account& reader, int unread) {
    // Takes, among messages not written by the reader, newest id first, the one after skipping
    // `unread` of them; the reader's own messages never count as unread.
    auto statement = db.prepare(
        "SELECT id FROM messages WHERE chat_id = ? AND author_id != ? ORDER BY id DESC LIMIT 1 "
        "OFFSET ?");
    statement.bind_all(chat_id, reader.id, unread);
    const auto newest = newest_message_id(db, chat_id);
    for (const Account& person : people) {
        // Skipped when the chat has no messages, since newest is then empty.
        if (person.id != reader.id && newest) {
            raise_read_mark(db, chat_id, person.id, *newest);
        }
    }
    // With no such row (others wrote at most `unread` messages) the reader's mark stays where
    // write_lines left it. For the direct chat with unread 2: the two newest lines by person 1 are
    // skipped, "Deal." is the reader's and excluded, so the mark goes to "Let's decide on Friday
    // evening."
    if (statement.step()) {
        raise_read_mark(db, chat_id, reader.id, statement.integer(0));
    }
}

// The id of the chat's message with this text.
std::int64_t message_with_text(Database& db, std::int64_t chat_id, std::string_view text) {
    // Compares the exact text field of the message's JSON content; yields the first id the query
    // returns, or 0 when nothing matches.
    auto statement = db.prepare(
        "SELECT id FROM messages WHERE chat_id = ? AND json_extract(content, '$.text') = ?");
    statement.bind_all(chat_id, text);
    return statement.step() ? statement.integer(0) : 0;
}

// A message edited once (its earlier text in the history) and one with reactions, so that a
// newcomer sees both.
void seed_message_marks(Database& db, std::int64_t group, const Account& demo,
                        const Account& friend_account, UnixSeconds now) {
    // These texts must equal lines of kGroupLines exactly; if one changes there, the lookup
    // returns 0 and the edit or reaction is written against id 0.
    const auto edited = message_with_text(db, group, "Of course. We have a spare harness too.");
    // Flags the message as edited and stores its earlier text, stamped five minutes after the
    // message's own time of 21 h − 20 min ago.
    db.execute("UPDATE messages SET is_edited = 1 WHERE id = ?", edited);
    add_history(db, edited, Json{{"text", "Of course."}}, now - 21 * kHour + 25 * kMinute);
    const auto liked = message_with_text(db, group, "He's excited. Lunch afterwards as well?");
    // Two accounts set the same reaction value on one message, giving it two reactions with that
    // value.
    set_reaction(db, liked, demo.id, 10);
    set_reaction(db, liked, friend_account.id, 10);
    set_reaction(db,
                 message_with_text(db, group, "In! Can I bring my brother? He's just starting."),
                 friend_account.id, 1);
}

// The content stored as a chat's first message when it is created; the time goes in as a decimal
// string, the avatar is empty, and the full name is read from the database by actor.id.
Json created_chat_notice(Database& db, const Account& actor, UnixSeconds when) {
    return {{"action", "created_chat"},
            {"user",
             {{"username", actor.username}, {"fullname", full_name(db, actor.id)}, {"avatar", ""}}},
            {"timestamp", std::to_string(when)}};
}

// Direct chat between persons 0 and 1; the last two lines are both by person 1, and read_all_but
// with unread 2 leaves exactly those two unread for person 0.
constexpr std::array kDirectLines{
    Line{1, 26 * kHour, "Hi Dana! Are we still on for the climbing session on Saturday?"},
    Line{0, 26 * kHour - 2 * kMinute, "Yes! 10 o'clock at the north wall?"},
    Line{1, 26 * kHour - 3 * kMinute, "Perfect. I'll bring the spare harness."},
    Line{0, 26 * kHour - 5 * kMinute, "Great, mine is still at the repair shop."},
    Line{1, 25 * kHour, "Did you see the new bouldering routes they set last week?"},
    Line{0, 25 * kHour - 4 * kMinute, "Only the photos. The overhang one looks brutal."},
    Line{1, 25 * kHour - 6 * kMinute, "Cora did it on her second try, apparently."},
    Line{0, 25 * kHour - 7 * kMinute, "Of course she did 😄"},
    Line{1, 22 * kHour, "Should we ask her to join on Saturday?"},
    Line{0, 22 * kHour - 1 * kMinute, "Good idea, I'll make a group chat."},
    Line{1, 22 * kHour - 2 * kMinute, "👍"},
    Line{0, 20 * kHour, "What about lunch afterwards? The noodle place on Harbour Street?"},
    Line{1, 20 * kHour - 3 * kMinute, "Always yes to noodles."},
    Line{0, 20 * kHour - 4 * kMinute, "Then it's settled."},
    Line{1, 6 * kHour, "Quick question: do you still have my chalk bag?"},
    Line{0, 6 * kHour - 10 * kMinute, "I think so, it's in my car. I'll bring it."},
    Line{1, 6 * kHour - 11 * kMinute, "Thanks!"},
    Line{0, 5 * kHour, "By the way, the weather looks good for Saturday: sunny, 18 degrees."},
    Line{1, 5 * kHour - 2 * kMinute, "Maybe we climb outside then?"},
    Line{0, 5 * kHour - 3 * kMinute, "Tempting. The crag is an hour away though."},
    Line{1, 5 * kHour - 5 * kMinute, "Let's decide on Friday evening."},
    Line{0, 5 * kHour - 6 * kMinute, "Deal."},
    Line{1, 40 * kMinute, "Friday update: I checked the forecast again, still sunny."},
    Line{1, 38 * kMinute, "Outside it is? I can drive."},
};

// The only table using person 2 besides the public one; seed_message_marks finds three of these
// lines by their text.
constexpr std::array kGroupLines{
    Line{0, 21 * kHour, "Hi both! Saturday climbing, 10 o'clock, north wall. Cora, are you in?"},
    Line{2, 21 * kHour - 15 * kMinute, "In! Can I bring my brother? He's just starting."},
    Line{1, 21 * kHour - 16 * kMinute, "Sure, the more the merrier."},
    Line{0, 21 * kHour - 20 * kMinute, "Of course. We have a spare harness too."},
    Line{2, 2 * kHour, "He's excited. Lunch afterwards as well?"},
    Line{1, 2 * kHour - 5 * kMinute, "Noodles on Harbour Street, already decided 🍜"},
};

// Starts 48 hours back, just after the public chat's creation at 49 hours.
constexpr std::array kPublicLines{
    Line{2, 48 * kHour, "Welcome to the coffee corner! Share your favourite spots here."},
    Line{1, 47 * kHour, "The little roastery by the station does a great flat white."},
    Line{0, 30 * kHour, "Seconded. Their cinnamon buns are dangerous."},
    Line{2, 3 * kHour, "New place opened on Elm Street, anyone tried it yet?"},
    Line{1, 1 * kHour, "Going there tomorrow, will report back."},
};

// A poll of the group's creator, with one vote already in.
void seed_poll(Database& db, std::int64_t chat_id, const Account& creator, const Account& voter,
               UnixSeconds now) {
    // The poll and its message are both stamped an hour ago; the voter's vote goes to the option
    // at index 1 of options_json's list, and add_vote's result is discarded.
    const auto poll = create_poll(db,
                                  NewPoll{.chat_id = chat_id,
                                          .creator_id = creator.id,
                                          .name = "Which wall next Saturday?",
                                          .description = "Felix's brother gets the easy routes",
                                          .options = {"North wall", "Quarry", "Indoor gym"}},
                                  now - kHour);
    (void)add_vote(db, options_json(db, poll)[1]["option_id"].get<std::int64_t>(), voter.id);
    // The poll's id travels in the message content as a string next to the text.
    add_message(db, chat_id, creator.id,
                Json{{"text", "Please take the poll:"}, {"poll", std::to_string(poll)}},
                now - kHour);
}

// A file of `owner`'s in the storage, as if they had uploaded it; its link.
std::string store_demo_file(Database& db, const FileStore& files, const Account& owner,
                            std::string_view name, std::string_view mime, std::string_view bytes) {
    // Each call takes a fresh upload id, so storing the same name twice makes two files; the
    // returned link is what media items carry as url.
    const auto stored = keep_bytes(db, files,
                                   ReceivedFile{.owner_id = owner.id,
                                                .upload_id = new_upload_id(),
                                                .original_name = std::string(name),
                                                .mime = std::string(mime)},
                                   bytes);
    return link_of(files, stored);
}

// Item shape used in a message's media array: {"type": ..., "url": ...}.
Json media_item(std::string_view type, const std::string& url) {
    return {{"type", type}, {"url", url}};
}

// Message content with text and a media array; the text may be empty, as in the voice message.
Json with_media(std::string_view text, Json media) {
    return {{"text", text}, {"media", std::move(media)}};
}

// Written as the bytes of the reading-list.txt file.
constexpr std::string_view kReadingList =
    "Book club reading list\n"
    "January: The Left Hand of Darkness\n"
    "February: A Gentleman in Moscow\n"
    "March: Piranesi\n";

// A small chat of demo's whose details, statistics and gallery have something to show (photos
// on two days, two pictures in one message, a voice message and a file, all in the storage),
// with an invitation demo has sent to the colleague.
std::int64_t seed_book_club(Database& db, const FileStore& files, const Account& demo,
                            const Account& friend_account, const Account& colleague,
                            UnixSeconds now) {
    // Only the club's two members, used for read marks at the end.
    const std::array people{demo, friend_account};
    // Stores a generated PNG as `owner`'s file and wraps its link as an image item; each call
    // stores a new file.
    const auto picture = [&](const Account& owner, std::string_view name, DemoPicture which) {
        return media_item("image",
                          store_demo_file(db, files, owner, name, "image/png", demo_png(which)));
    };
    // Created 30 hours back, with the notice stamped the same moment, so the notice is the chat's
    // first and oldest message.
    const auto club = create_chat(db,
                                  NewChat{.name = "Book club",
                                          .description = "One book a month, one evening to talk",
                                          .creator_id = demo.id,
                                          .members = {demo.id, friend_account.id}},
                                  now - 30 * kHour);
    add_message(db, club, demo.id, created_chat_notice(db, demo, now - 30 * kHour),
                now - 30 * kHour);
    add_message(
        db, club, friend_account.id,
        with_media("The cover of next month's book",
                   Json::array({picture(friend_account, "cover.png", DemoPicture::book_cover)})),
        now - 29 * kHour);
    add_message(
        db, club, demo.id,
        with_media(
            "The reading list",
            Json::array({media_item("file", store_demo_file(db, files, demo, "reading-list.txt",
                                                            "text/plain", kReadingList))})),
        now - 3 * kHour);
    add_message(
        db, club, friend_account.id,
        with_media(
            "And the bookshop's window",
            Json::array({picture(friend_account, "window.png", DemoPicture::bookshop_window)})),
        now - 2 * kHour);
    add_message(
        db, club, friend_account.id,
        with_media(
            "Two pages I loved",
            Json::array({picture(friend_account, "page-12.png", DemoPicture::mountain_page),
                         picture(friend_account, "page-87.png", DemoPicture::seaside_page)})),
        now - 90 * kMinute);
    // Empty text with a single audio item holding the generated WAV.
    add_message(
        db, club, friend_account.id,
        with_media(
            "", Json::array({media_item("audio", store_demo_file(db, files, friend_account,
                                                                 "rec_Dec_14_2026_14_03_22.wav.wav",
                                                                 "audio/wav", demo_tone_wav()))})),
        now - 88 * kMinute);
    // With unread 0 the friend's mark goes to the newest message and demo's to the newest message
    // not their own, the voice message, so the club shows nothing unread for demo.
    read_all_but(db, club, people, demo, 0);
    // The colleague is invited but not a member; key_map stays NULL.
    db.execute(
        "INSERT INTO chat_invitations (chat_id, inviter_id, invitee_id, key_map, created_at) "
        "VALUES (?, ?, ?, NULL, ?)",
        club, demo.id, colleague.id, now - kHour);
    return club;
}

void seed_chats(Database& db, const FileStore& files, const Account& demo,
                const Account& friend_account, const Account& colleague, UnixSeconds now) {
    // This order fixes Line.who for every table: 0 is demo, 1 the friend, 2 the colleague.
    const std::array people{demo, friend_account, colleague};

    // The pair key from direct_chat_key marks this as the two accounts' direct chat, the one
    // seed_demo's find_direct_chat check looks for on later runs.
    const auto direct =
        create_chat(db,
                    NewChat{.creator_id = friend_account.id,
                            .unique_key = direct_chat_key(demo.id, friend_account.id),
                            .members = {friend_account.id, demo.id}},
                    now - 27 * kHour);
    write_lines(db, direct, people, kDirectLines, now);
    read_all_but(db, direct, people, demo, 2);

    const auto group = create_chat(db,
                                   NewChat{.name = "Saturday climbing",
                                           .description = "Ropes, chalk and noodles",
                                           .creator_id = demo.id,
                                           .members = {demo.id, friend_account.id, colleague.id}},
                                   now - 21 * kHour - kMinute);
    // The creation notice goes in before the lines, so it has the chat's lowest id.
    add_message(db, group, demo.id, created_chat_notice(db, demo, now - 21 * kHour - kMinute),
                now - 21 * kHour - kMinute);
    write_lines(db, group, people, kGroupLines, now);
    // The poll message is added after the lines and is demo's own, so although its id is newest it
    // does not change which message read_all_but picks.
    seed_poll(db, group, demo, friend_account, now);
    // Unread 1: "Noodles on Harbour Street…" by the friend is skipped and the mark goes to the
    // colleague's line before it, leaving one unread for demo.
    read_all_but(db, group, people, demo, 1);
    seed_message_marks(db, group, demo, friend_account, now);

    const auto lounge = create_chat(db,
                                    NewChat{.name = "Coffee corner",
                                            .description = "Good coffee, near and far",
                                            .creator_id = colleague.id,
                                            .is_public = true,
                                            .members = {colleague.id, friend_account.id, demo.id}},
                                    now - 49 * kHour);
    write_lines(db, lounge, people, kPublicLines, now);
    // Unread 1 leaves the newest line, by the friend, unread for demo.
    read_all_but(db, lounge, people, demo, 1);

    // Demo's saved-messages chat, stamped 50 hours back; the note is then marked read by demo so
    // it adds nothing unread.
    const auto saved = saved_messages_chat(db, demo.id, now - 50 * kHour);
    const auto note = add_message(
        db, saved, demo.id,
        Json{{"text", "Packing list: harness, shoes, chalk bag (Felix's!), water, snacks."}},
        now - 7 * kHour);
    raise_read_mark(db, saved, demo.id, note);

    const auto club = seed_book_club(db, files, demo, friend_account, colleague, now);

    // The club's id comes from seed_book_club, so all five chats are covered by the counters.
    const std::array chats{direct, group, lounge, saved, club};
    // Runs after every message and read mark, so the stored counters reflect the final seeded
    // state for each of the three people.
    for (const Account& person : people) {
        change_stored_counters(db, person.id, chat_counter_changes(db, person.id, chats));
    }
}

// A call record: the caller, the callees with whether each answered, and how it ended.
struct DemoCall {
    // Appended to the room name after the time and the caller's username.
    std::string_view room_tail;
    // A reference member: a DemoCall must not outlive the Account it names; here each one lives
    // only for one add_call.
    const Account& caller;
    // Each pair is a callee and whether that callee accepted.
    std::vector<std::pair<const Account*, bool>> callees;
    bool dropped;
    bool ended;
    // Stored as given; the calls nobody answered and the running one use 0.
    std::int64_t duration;
    UnixSeconds at;
};

void add_call(Database& db, const DemoCall& call) {
    // at is multiplied by 1000 for milliseconds; at = 1000 with caller demo and tail k3x9q gives
    // "call_1000000_demo_k3x9q".
    const std::string room = "call_" + std::to_string(call.at * 1000) + "_" + call.caller.username +
                             "_" + std::string(call.room_tail);
    db.execute(
        "INSERT INTO calls (room_name, caller_id, is_dropped, is_ended, duration, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        room, call.caller.id, call.dropped ? 1 : 0, call.ended ? 1 : 0, call.duration, call.at);
    // Participant rows need the new call's id, so they follow the insert; the caller's row sets no
    // is_accepted, leaving the column's default.
    const auto call_id = db.last_insert_id();
    db.execute("INSERT INTO call_participants (call_id, account_id) VALUES (?, ?)", call_id,
               call.caller.id);
    for (const auto& [callee, answered] : call.callees) {
        db.execute(
            "INSERT INTO call_participants (call_id, account_id, is_accepted) VALUES (?, ?, ?)",
            call_id, callee->id, answered ? 1 : 0);
    }
}

// The demo user's call history: one call of each type (outgoing, incoming, missed, dropped and
// one still running, to rejoin).
void seed_calls(Database& db, const Account& demo, const Account& friend_account,
                const Account& colleague, UnixSeconds now) {
    // Outgoing and answered, then incoming and answered, then a missed one with is_accepted 0,
    // then a dropped one.
    add_call(db, {"k3x9q", demo, {{&friend_account, true}}, false, true, 754, now - 26 * kHour});
    add_call(db, {"p0v2m", colleague, {{&demo, true}}, false, true, 1325, now - 5 * kHour});
    add_call(db, {"a8r4t", friend_account, {{&demo, false}}, false, true, 0, now - 3 * kHour});
    add_call(db, {"z1c7w", demo, {{&colleague, false}}, true, true, 0, now - 2 * kHour});
    // Still running: ended is false and both callees accepted, ten minutes ago.
    add_call(db, {"m5h2e",
                  friend_account,
                  {{&demo, true}, {&colleague, true}},
                  false,
                  false,
                  0,
                  now - 10 * kMinute});
}

}  // namespace

// Accounts are ensured on every run, but chats and calls only when demo and the friend have no
// direct chat, so a second run adds nothing.
void seed_demo(Database& db, const FileStore& files, UnixSeconds now) {
    const Account demo = ensure_account(db, kDemoAccount, now);
    const Account friend_account = ensure_account(db, kDemoFriend, now);
    const Account colleague = ensure_account(db, kDemoColleague, now);
    if (!find_direct_chat(db, demo.id, friend_account.id)) {
        seed_chats(db, files, demo, friend_account, colleague, now);
        seed_calls(db, demo, friend_account, colleague, now);
    }
}

// Built from the same constants the seed uses, so a changed username or email shows up here too.
std::string demo_sign_in_text() {
    return std::string(
               "\n"
               "  Demo accounts are ready. To sign in:\n"
               "    1. type ") +
           std::string(kDemoAccount.email) +
           " into \"E-mail or Phone\" and press \"Send code\";\n"
           "    2. the one-time code is printed here a moment later: type it and press \"Log "
           "in\".\n"
           "  Others to talk to: @" +
           std::string(kDemoFriend.username) + " (" + std::string(kDemoFriend.email) + ") and @" +
           std::string(kDemoColleague.username) + " (" + std::string(kDemoColleague.email) +
           ").\n\n";
}

}  // namespace corvexa::devserver
