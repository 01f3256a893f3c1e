// The demo content of a local run: seeded once, kept on later starts, and named in the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devserver/accounts.h"
#include "devserver/db.h"
#include "devserver/demo_seed.h"
#include "devserver/file_store.h"
#include "devserver/image_size.h"
#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/counters.h"
#include "devserver/ops/message_marks.h"
#include "devserver/ops/poll_store.h"
#include "devserver/ops/storage_store.h"
#include "devserver/schema.h"

namespace corvexa::devserver {
namespace {

// Tests seed_demo on a fresh in-memory database with the schema created and a default FileStore,
// passing in the Unix time the records are stamped with. The first test checks that the demo
// account and its friend are made, and that a second call with a later time keeps their ids and
// creation time. The second test walks the seeded chats, unread counts, polls, reactions, counters
// and stored media as the demo account sees them, then checks that a rerun adds no messages or
// files. The third test checks that the terminal text names the demo email, the friend and the
// Send code step.
TEST(DemoSeed, MakesTheAccountsOnceAndKeepsWhatExists) {
    Database db = Database::open_in_memory();
    create_schema(db);
    const FileStore files;
    // This time becomes the accounts' created_at, which is checked again after the rerun.
    seed_demo(db, files, 1'700'000'000);
    const auto demo = find_account_by_username(db, kDemoAccount.username);
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(demo->email, kDemoAccount.email);
    const auto friend_account = find_account_by_username(db, kDemoFriend.username);
    ASSERT_TRUE(friend_account.has_value());
    EXPECT_EQ(friend_account->email, kDemoFriend.email);

    // A second start finds them and changes nothing.
    seed_demo(db, files, 1'800'000'000);
    // The rerun passed a later time, so the same id and the first created_at show the accounts
    // were found rather than made again.
    EXPECT_EQ(find_account_by_username(db, kDemoAccount.username)->id, demo->id);
    EXPECT_EQ(find_account_by_username(db, kDemoAccount.username)->created_at, 1'700'000'000);
    // A lookup by email reaches that same row, so the email still belongs to the first account.
    EXPECT_EQ(find_account_by_email(db, kDemoAccount.email)->id, demo->id);
}

// This counts every row of the messages table across all chats, so counts before and after a rerun
// can be compared.
std::int64_t message_count(Database& db) {
    auto statement = db.prepare("SELECT COUNT(*) FROM messages");
    // COUNT(*) always yields exactly one row, so the result of step is not checked.
    statement.step();
    return statement.integer(0);
}

TEST(DemoSeed, TheFirstRunShowsConversationsWithSomethingUnread) {
    Database db = Database::open_in_memory();
    create_schema(db);
    const FileStore files;
    seed_demo(db, files, 1'700'000'000);
    const auto demo = *find_account_by_username(db, kDemoAccount.username);

    // Each entry gives one chat the demo should see: the list that holds it, the name shown to the
    // demo, and its unread count.
    struct Expected {
        ChatList list;
        std::string_view name;
        std::int64_t unread;
    };
    // Unread counts are the values chat_json reports to the demo; the saved-messages chat and
    // Corvexa have none.
    const Expected expected[] = {
        {ChatList::personal, "Saturday climbing", 1},
        {ChatList::personal, "Felix Friend", 2},  // the direct chat, by the other's name
        {ChatList::personal, kSavedMessagesName, 0},
        {ChatList::public_, "Coffee corner", 1},
        {ChatList::public_, "Corvexa", 0},
    };
    for (const auto& [list, name, unread] : expected) {
        const auto chats = chats_of(db, demo.id, list);
        // Chats are matched on shown_name for the demo, not on Chat::name, since direct and saved
        // chats are named for the viewer.
        const auto chat = std::ranges::find_if(chats, [&](const Chat& candidate) {
            return shown_name(db, candidate, demo.id) == name;
        });
        ASSERT_NE(chat, chats.end()) << name;
        const Json record = chat_json(db, *chat, demo.id);
        EXPECT_EQ(record["unread_messages"], unread) << name;
        // Corvexa is the only chat excused from this check; every other listed chat must carry a
        // most recent message.
        if (name != "Corvexa") {
            EXPECT_TRUE(record["additional_data"].contains("most_recent_message")) << name;
        }
    }
    // The group's newest message is a poll, already voted by one member.
    const auto personal = chats_of(db, demo.id, ChatList::personal);
    const auto group = std::ranges::find_if(
        personal, [](const Chat& chat) { return chat.name == "Saturday climbing"; });
    ASSERT_NE(group, personal.end());
    // messages_json is called without a viewer here, and join_polls then adds the poll state as
    // the demo sees it.
    Json group_history = messages_json(db, group->id);
    join_polls(db, group_history, demo.id);
    // back() is the newest message, and it must carry a poll object.
    const Json& poll = group_history.back()["poll"];
    ASSERT_TRUE(poll.is_object());
    EXPECT_EQ(poll["options"].size(), 3U);
    // The second option has one vote, yet voted_for is empty, so the vote belongs to another
    // member and not to the demo.
    EXPECT_EQ(poll["options"][1]["votes_count"], 1);
    EXPECT_EQ(poll["voted_for"], Json::array());

    const auto direct =
        find_direct_chat(db, demo.id, find_account_by_username(db, kDemoFriend.username)->id);
    ASSERT_TRUE(direct.has_value());
    const auto history = messages_json(db, *direct);
    // The length of the direct chat's history is checked only as a range, from 20 to 30 messages.
    EXPECT_GE(history.size(), 20U);
    EXPECT_LE(history.size(), 30U);

    const Json counters = counters_of(db, demo.id);
    EXPECT_EQ(counters["chats"], 3);
    EXPECT_EQ(counters["chats_personal"], 2);
    EXPECT_EQ(counters["chats_public"], 1);
    // each_chat is keyed by the chat id written as a decimal string, the form std::to_string
    // produces.
    EXPECT_EQ(counters["each_chat"][std::to_string(*direct)]["messages"], 2);

    // The group shows an edited message with its history and reactions.
    bool edited_with_history = false;
    bool liked_by_demo = false;
    // This time messages_json gets the demo id, so each reaction carries is_my as the demo sees
    // it.
    for (const Json& message : messages_json(db, group->id, demo.id)) {
        // Both flags accumulate with ||, so a single matching message anywhere in the group is
        // enough.
        edited_with_history =
            edited_with_history ||
            (message["is_edited"] == true &&
             !message_history(db, message["message_id"].get<std::int64_t>()).empty());
        for (const Json& reaction : message["reactions"]) {
            // Reaction 10 must be counted twice, with the demo among those who reacted.
            liked_by_demo = liked_by_demo || (reaction["reaction_id"] == 10 &&
                                              reaction["count"] == 2 && reaction["is_my"] == true);
        }
    }
    EXPECT_TRUE(edited_with_history);
    EXPECT_TRUE(liked_by_demo);

    // Demo's book club: photos and a file for its gallery, and a sent invitation.
    const auto club =
        std::ranges::find_if(personal, [](const Chat& chat) { return chat.name == "Book club"; });
    ASSERT_NE(club, personal.end());
    // Unlike the other chats, the book club was created by the demo, and nothing in it is unread.
    EXPECT_EQ(club->creator_id, demo.id);
    EXPECT_EQ(chat_json(db, *club, demo.id)["unread_messages"], 0);
    // Every media item is a file in the storage: pictures that are PNGs of the size their link
    // names, a message of two pictures, a voice message that is WAV, and a text file.
    std::vector<std::string> types;
    std::size_t two_pictures = 0;
    for (const Json& message : messages_json(db, club->id)) {
        // A message without media counts as an empty array, so text-only messages add nothing.
        const auto& media = message["content"].value("media", Json::array());
        two_pictures += media.size() == 2 ? 1 : 0;
        for (const Json& item : media) {
            const std::string url = item["url"];
            EXPECT_TRUE(url.starts_with("http://media.test-api.localhost:8787/sfs/")) << url;
            // The stored file is looked up by the last path segment of its link.
            const auto stored = find_stored_file(db, url.substr(url.rfind('/') + 1));
            ASSERT_TRUE(stored.has_value()) << url;
            // Rebuilding the link from the stored row through link_path must give back the same
            // URL.
            EXPECT_EQ("http://media.test-api.localhost:8787" + link_path(*stored), url);
            std::ifstream input(files.file_path(stored->stored_name), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(input), {}};
            // Each file, read back whole from the store's path, must match its recorded size and
            // stay under 40 KiB.
            EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), stored->size);
            EXPECT_LT(bytes.size(), 40U * 1024) << url;
            types.push_back(item["type"]);
            if (item["type"] == "image") {
                const auto size = image_size(bytes);
                ASSERT_TRUE(size.has_value()) << url;
                // The link must contain .<height>.<width>.png for the decoded size; a picture 64
                // wide and 48 high would need .48.64.png.
                EXPECT_NE(url.find("." + std::to_string(size->height) + "." +
                                   std::to_string(size->width) + ".png"),
                          std::string::npos)
                    << url;
            } else if (item["type"] == "audio") {
                EXPECT_EQ(stored->mime, "audio/wav");
                // A WAV file begins with RIFF, then a four-byte length at offsets 4 to 7, then
                // WAVEfmt at offset 8.
                EXPECT_EQ(bytes.substr(0, 4), "RIFF");
                EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
            }
        }
    }
    EXPECT_EQ(two_pictures, 1U);
    // Sorting makes the check independent of message order: four images, one audio and one file.
    std::ranges::sort(types);
    EXPECT_EQ(types,
              (std::vector<std::string>{"audio", "file", "image", "image", "image", "image"}));
    // The club must have exactly one invitation row.
    auto invited = db.prepare("SELECT COUNT(*) FROM chat_invitations WHERE chat_id = ?");
    invited.bind_all(club->id);
    ASSERT_TRUE(invited.step());
    EXPECT_EQ(invited.integer(0), 1);

    // A second start adds nothing.
    const auto messages = message_count(db);
    // Both counts are taken before the rerun so that any growth would show.
    const auto stored = all_stored_files(db).size();
    seed_demo(db, files, 1'800'000'000);
    EXPECT_EQ(message_count(db), messages);
    EXPECT_EQ(all_stored_files(db).size(), stored);
}

TEST(DemoSeed, TheTerminalSaysWhomToSignInAs) {
    // demo_sign_in_text needs no database; the test only checks that it contains three pieces.
    const std::string text = demo_sign_in_text();
    EXPECT_NE(text.find(kDemoAccount.email), std::string::npos);
    EXPECT_NE(text.find("Send code"), std::string::npos);
    EXPECT_NE(text.find(kDemoFriend.username), std::string::npos);
}

}  // namespace
}  // namespace corvexa::devserver
