// The plain rules of the message actions: the menus, the tag forms, the name a media item is
// saved under, how a forward may reach its target, and the search filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_actions/forward_rules.h"
#include "message_actions/menu_rules.h"
#include "message_actions/saved_file_name.h"
#include "message_actions/search_filter.h"
#include "message_actions/tag_forms.h"

namespace corvexa::message_actions {
namespace {

using nlohmann::json;
using Entries = std::vector<std::string>;

// Each case sets only the facts named in it; the rest keep MenuFacts' defaults. Entries are
// compared as an ordered vector, so the menu's order is part of what is checked.
TEST(MessageMenu, EntriesFollowTheMessageInTheirOrder) {
    const struct {
        const char* what;
        MenuFacts facts;
        Entries entries;
    } cases[] = {
        {"someone else's text in a personal chat",
         {.has_text = true},
         {"forward", "reactions", "copy", "cancel", "quote", "reply", "report"}},
        {"the user's own edited text",
         {.is_own = true, .has_text = true, .is_edited = true},
         {"forward", "reactions", "copy", "cancel", "quote", "history", "edit", "delete"}},
        {"a public chat adds share, tags and the bookmark entry",
         {.has_text = true, .public_chat = true},
         {"forward", "reactions", "copy", "cancel", "quote", "reply", "share", "tags",
          "addBookmark", "report"}},
        {"a bookmarked one offers its removal",
         {.is_own = true, .is_bookmarked = true, .public_chat = true},
         {"forward", "reactions", "copy", "cancel", "share", "tags", "removeBookmark", "edit",
          "delete"}},
        {"an own voice message: neither save nor edit",
         {.is_own = true, .has_media = true, .first_media_audio = true},
         {"forward", "reactions", "copy", "cancel", "delete"}},
        {"an image can be saved",
         {.has_media = true},
         {"forward", "reactions", "copy", "cancel", "reply", "saveMedia", "report"}},
        {"a forwarded message is not forwarded again",
         {.has_text = true, .is_forward = true},
         {"reactions", "copy", "cancel", "quote", "reply", "report"}},
        {"a poll: only the fixed entries and its own",
         {.is_own = true,
          .has_text = true,
          .is_poll = true,
          .is_edited = true,
          .public_chat = true,
          .chat_creator = true,
          .participants = 3,
          .poll_voted = true},
         {"forward", "reactions", "copy", "cancel", "deletePoll", "editPollOptions",
          "pollResults"}},
        {"a poll in a chat of two: no option editing",
         {.is_poll = true, .chat_creator = true, .participants = 2},
         {"forward", "reactions", "copy", "cancel", "deletePoll"}},
    };
    // The case text is printed on failure to show which message kind broke.
    for (const auto& test : cases) {
        EXPECT_EQ(message_menu(test.facts), test.entries) << test.what;
    }
}

// The search menu places "jump" after "reactions" and leaves out copy, quote and reply.
TEST(MessageMenu, SearchResultsOfferJumpAndTheirOwnEntries) {
    EXPECT_EQ(search_menu({.is_own = true}),
              (Entries{"reactions", "jump", "forward", "cancel", "delete"}));
    EXPECT_EQ(search_menu({.is_bookmarked = true, .public_chat = true}),
              (Entries{"reactions", "jump", "forward", "cancel", "share", "tags", "removeBookmark",
                       "report"}));
}

// The facts come from a record and chat JSON shaped like the service's. Author "ann" against the
// user "ann" gives is_own. Empty text means no text. An audio first media item, a content.forward,
// a poll with votes and subscribers_count 4 each set their fact.
TEST(MessageMenu, FactsAreReadFromTheRecords) {
    const json record = json::parse(R"({
        "author": "ann", "is_edited": true, "is_bookmarked": false,
        "content": {"text": "", "media": [{"type": "audio", "link": "https://x/a.ogg"}],
                    "forward": {"chat": {"message_id": 1}}},
        "poll": {"voted_for": [2]}})");
    const json chat = json::parse(
        R"({"is_public": true, "creator": "ann", "additional_data": {"subscribers_count": 4}})");
    const MenuFacts facts = menu_facts(record, chat, "ann");
    EXPECT_TRUE(facts.is_own);
    EXPECT_FALSE(facts.has_text);
    EXPECT_TRUE(facts.has_media);
    EXPECT_TRUE(facts.first_media_audio);
    EXPECT_TRUE(facts.is_forward);
    EXPECT_TRUE(facts.is_poll);
    EXPECT_TRUE(facts.poll_voted);
    EXPECT_TRUE(facts.is_edited);
    EXPECT_TRUE(facts.public_chat);
    EXPECT_TRUE(facts.chat_creator);
    EXPECT_EQ(facts.participants, 4);
    // Nobody is the creator of a chat whose creator is unknown, not even a user without a name.
    EXPECT_FALSE(menu_facts(record, json::object(), "").chat_creator);
    // Ownership is a comparison with the given user name.
    EXPECT_FALSE(menu_facts(record, chat, "bob").is_own);
}

// "#  " keeps two blanks as the sent form, yet cannot be added. "##x" loses only one "#". The last
// two cases sit at the 42-character limit and just past it.
TEST(TagForms, ShownAndSentFormsOfWhatIsTyped) {
    const struct {
        const char* typed;
        const char* shown;
        const char* sent;
        bool can_add;
    } cases[] = {
        {"#My Tag", "#my_tag", "my tag", true},
        {"Rust", "#rust", "rust", true},
        {"#", "#", "", false},
        {"", "#", "", false},
        {"#  ", "#__", "  ", false},
        {"##x", "##x", "#x", true},
        {"Ünïcode ÉTÉ", "#ünïcode_été", "ünïcode été", true},
        {"ПРИВЕТ мир", "#привет_мир", "привет мир", true},
        {"a/b?c", "#a/b?c", "a/b?c", true},  // sent as one path segment, encoded
        {"#123456789012345678901234567890123456789012",
         "#123456789012345678901234567890123456789012",
         "123456789012345678901234567890123456789012", true},
        {"1234567890123456789012345678901234567890123",
         "#1234567890123456789012345678901234567890123",
         "1234567890123456789012345678901234567890123", false},
    };
    // The typed text labels each failure.
    for (const auto& test : cases) {
        const TagForm form = tag_form(test.typed);
        EXPECT_EQ(form.shown, test.shown) << test.typed;
        EXPECT_EQ(form.sent, test.sent) << test.typed;
        EXPECT_EQ(form.can_add, test.can_add) << test.typed;
    }
}

// Worked example: "..%2F..%2Fetc%2Fpasswd" decodes to "../../etc/passwd". Its slashes become "_"
// (".._.._etc_passwd"), and the leading dots are trimmed, leaving "_.._etc_passwd".
TEST(SavedFileName, TheLastSegmentMadeSafeNeverAFolder) {
    // 200 bytes plus ".jpeg" goes past the 120-byte limit.
    const std::string long_name(200, 'a');
    const struct {
        const char* what;
        std::string address;
        std::string name;
    } cases[] = {
        {"plain", "https://files.x/media/photo.jpg", "photo.jpg"},
        {"query and fragment left out", "https://files.x/a/b.png?size=2#top", "b.png"},
        {"escapes decoded", "https://files.x/my%20file.pdf", "my file.pdf"},
        {"an encoded folder stays in the name", "https://files.x/..%2F..%2Fetc%2Fpasswd",
         "_.._etc_passwd"},
        {"an encoded backslash", "https://files.x/..%5Cboot.ini", "_boot.ini"},
        {"dots only", "https://files.x/..", "download"},
        {"no path", "https://files.x", "download"},
        {"a trailing slash", "https://files.x/dir/", "dir"},
        {"controls and reserved characters", "https://files.x/a%00b%0A%3A%2A%3F%22%3C%3E%7C.txt",
         "a_b________.txt"},
        {"a hidden name loses its dots", "https://files.x/.bashrc", "bashrc"},
        {"a long name keeps its extension", "https://files.x/" + long_name + ".jpeg",
         std::string(115, 'a') + ".jpeg"},
    };
    // Every case uses the same fallback, "download".
    for (const auto& test : cases) {
        EXPECT_EQ(saved_file_name(test.address, "download"), test.name) << test.what;
    }
    // A long name is cut on a character boundary.
    std::string cyrillic;
    // 100 two-byte characters make 200 bytes, past the limit. An even result shows no character
    // was split.
    for (int i = 0; i < 100; ++i) {
        cyrillic += "ж";
    }
    const std::string cut = saved_file_name("https://x/" + cyrillic, "download");
    EXPECT_LE(cut.size(), 120U);
    EXPECT_EQ(cut.size() % 2, 0U);
}

// The arguments are source secure, target secure, target key known, and plain copy agreed. A
// secure target without its key is NoKey even when agreed. Secure into plain is NeedsPlainConsent
// until agreed.
TEST(Forwarding, SecureContentNeverLeavesEncryptionUnasked) {
    const struct {
        const char* what;
        bool source_secure, target_secure, target_key, agreed;
        ForwardRoute route;
    } cases[] = {
        {"plain into plain", false, false, false, false, ForwardRoute::Plain},
        {"plain into a secure chat with its key", false, true, true, false,
         ForwardRoute::Encrypted},
        {"secure into secure with its key", true, true, true, false, ForwardRoute::Encrypted},
        {"secure into plain, not agreed", true, false, false, false,
         ForwardRoute::NeedsPlainConsent},
        {"secure into plain, agreed", true, false, false, true, ForwardRoute::Plain},
        {"into a secure chat without its key", false, true, false, true, ForwardRoute::NoKey},
        {"secure into secure without its key", true, true, false, true, ForwardRoute::NoKey},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(
            forward_route(test.source_secure, test.target_secure, test.target_key, test.agreed),
            test.route)
            << test.what;
    }
    // The forwarded body keeps message_id and content and adds chat_name under forward.chat. The
    // test expects is_bookmarked and readed_by to be left out.
    const json content = forward_content(
        json::parse(R"({"message_id": 4, "is_bookmarked": true, "readed_by": [], "content": {}})"),
        "Plans");
    EXPECT_EQ(content, json::parse(R"({"forward": {"chat": {"message_id": 4, "content": {},
                                        "chat_name": "Plans"}}})"));
}

// Five records are tried against every filter. "at alone" shows that "@" followed by a blank is no
// mention, and the upper-case "HTTPS" still counts as a link.
TEST(SearchFilter, EachChoiceKeepsItsKind) {
    const json text = json::parse(R"({"content": {"text": "hello"}})");
    const json link = json::parse(R"({"content": {"text": "see HTTPS://x.org"}})");
    const json mention = json::parse(R"({"content": {"text": "ask @ann"}})");
    const json at_alone = json::parse(R"({"content": {"text": "meet @ 5"}})");
    const json file = json::parse(R"({"content": {"media": [{"type": "file"}]}})");
    const struct {
        const char* filter;
        std::vector<bool> kept;  // text, link, mention, at alone, file
    } cases[] = {
        {"all", {true, true, true, true, true}},
        {"files", {false, false, false, false, true}},
        {"links", {false, true, false, false, false}},
        {"users", {false, false, true, false, false}},
    };
    // The order of the results matches the comment on `kept`.
    for (const auto& test : cases) {
        const std::vector<bool> kept{keeps(test.filter, text), keeps(test.filter, link),
                                     keeps(test.filter, mention), keeps(test.filter, at_alone),
                                     keeps(test.filter, file)};
        EXPECT_EQ(kept, test.kept) << test.filter;
    }
}

}  // namespace
}  // namespace corvexa::message_actions
