// Service "messages", the actions on one message: editing and its history, deleting, reactions
// (with the catalogue of the "reactions" service), tags, bookmarks (of the "bookmarks" service)
// and the search in one chat. Every change goes out as the message's new record to the members'
// `messages` sockets, each with their own reactions and bookmark marked.
#include <string>
#include <utility>
#include <vector>

#include "devserver/db.h"
#include "devserver/ops/chat_access.h"
#include "devserver/ops/chat_events.h"
#include "devserver/ops/chat_records.h"
#include "devserver/ops/chat_store.h"
#include "devserver/ops/message_marks.h"
#include "devserver/ops/services.h"
#include "devserver/router.h"
#include "devserver/state.h"
#include "message_actions/message_actions_endpoints.h"

namespace corvexa::devserver {
namespace {

// Only the four columns the actions check, so a lookup never loads the message content.
struct Stored {
    std::int64_t id = 0;
    std::int64_t chat_id = 0;
    std::int64_t author_id = 0;
    bool is_deleted = false;
};

// Looks the message up by id alone, deleted or not; the chat and visibility checks are left to the
// callers, and nullopt means no row has that id.
std::optional<Stored> find_message(Database& db, std::int64_t message_id) {
    auto statement =
        db.prepare("SELECT id, chat_id, author_id, is_deleted FROM messages WHERE id = ?");
    statement.bind_all(message_id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return Stored{.id = statement.integer(0),
                  .chat_id = statement.integer(1),
                  .author_id = statement.integer(2),
                  .is_deleted = statement.integer(3) != 0};
}

// The message {message_id} of the chat {chat_id}; 404 when the chat has no such message.
Stored message_of(Call& call, const Chat& chat) {
    const auto found = find_message(call.state.db, call.id_param("message_id"));
    // A message that exists in another chat gets the same 404 as one that does not exist at all,
    // so any id from outside the chat is treated as missing.
    if (!found || found->chat_id != chat.id) {
        throw not_found();
    }
    return *found;
}

// A message named without its chat ({message_id} only): one the caller may see, else 404.
Stored visible_message(Call& call) {
    auto& db = call.state.db;
    const auto found = find_message(db, call.id_param("message_id"));
    if (!found) {
        throw not_found();
    }
    const auto chat = find_chat(db, found->chat_id);
    // A message in a chat the caller cannot see is refused with 404, like a missing one, rather
    // than 403.
    if (!chat || !can_see(db, *chat, call.signed_in().id)) {
        throw not_found();
    }
    return *found;
}

// The caller's own message that is not deleted; 403 for someone else's, 404 for a deleted one.
Stored own_message(Call& call, const Chat& chat) {
    // Checks run in a fixed order: chat first, then author, then deletion. So someone else's
    // deleted message answers 403, not 404.
    const Stored message = message_of(call, chat);
    if (message.author_id != call.signed_in().id) {
        throw ApiError(403, detail_error("You can only change your own messages.", "not_author"));
    }
    if (message.is_deleted) {
        throw not_found();
    }
    return message;
}

// Missing and explicit null give the "required" error. Any other non-object value, such as a
// string or an array, gives the content-object error.
const Json& object_field(const Call& call, std::string_view field) {
    const auto& body = body_object(call);
    const auto value = body.find(field);
    if (value == body.end() || value->is_null()) {
        throw bad_request(field, "This field is required.");
    }
    if (!value->is_object()) {
        throw bad_request(field, "Expected a message content object.");
    }
    return *value;
}

// An update's gallery_list: the media whose links the update fills in, [{type, file}]. Entries of
// another type, or without a link, are refused whole.
std::vector<std::pair<std::string, std::string>> gallery_entries(const Call& call) {
    const auto& body = body_object(call);
    const auto list = body.find("gallery_list");
    std::vector<std::pair<std::string, std::string>> entries;
    if (list == body.end() || list->is_null()) {
        return entries;
    }
    // Both limits are checked before the entries: a list of 101 entries is refused without looking
    // at any of them.
    constexpr std::size_t kMostEntries = 100;
    constexpr std::size_t kLongestLink = 2048;
    if (!list->is_array() || list->size() > kMostEntries) {
        throw bad_request("gallery_list", "Expected a list of at most 100 media entries.");
    }
    for (const Json& entry : *list) {
        // A non-object entry reads as an empty type, so it falls into the refusal below.
        const std::string type = entry.is_object() ? entry.value("type", "") : "";
        const std::string file = entry.is_object() ? entry.value("file", "") : "";
        // One bad entry refuses the whole list. Because update_message reads the list before it
        // writes anything, a refused list leaves the message unchanged too.
        if ((type != "image" && type != "video" && type != "audio" && type != "file") ||
            file.empty() || file.size() > kLongestLink) {
            throw bad_request("gallery_list", "Each entry needs a media type and a link.");
        }
        entries.emplace_back(type, file);
    }
    return entries;
}

// An update with not_update true fills in what the message was sent without (the links of its
// uploads): it is not an edit. Its gallery_list goes to the chat's gallery.
HttpResponse update_message(Call& call) {
    // Membership, authorship, content and gallery are all checked before the first write, so a
    // refused request changes nothing in the database.
    const Chat chat = member_chat(call);
    const Stored message = own_message(call, chat);
    const Json& content = object_field(call, "content");
    const auto& body = body_object(call);
    const auto flag = body.find("not_update");
    // Only a JSON boolean true counts: "true" as text, or 1, is treated as a real edit.
    const bool filling_in = flag != body.end() && flag->is_boolean() && flag->get<bool>();
    const auto gallery = gallery_entries(call);
    // The CASE leaves is_edited as it was when filling in, and sets it to 1 otherwise. A message
    // already marked edited stays marked even after a fill-in.
    call.state.db.execute(
        "UPDATE messages SET content = ?, is_edited = CASE WHEN ? THEN is_edited ELSE 1 END "
        "WHERE id = ?",
        content.dump(), filling_in ? 1 : 0, message.id);
    for (const auto& [type, file] : gallery) {
        // With OR IGNORE, an entry that would break a constraint of chat_gallery is skipped and
        // does not fail the update.
        call.state.db.execute(
            "INSERT OR IGNORE INTO chat_gallery (chat_id, message_id, type, file, added_at) "
            "VALUES (?, ?, ?, ?, ?)",
            chat.id, message.id, type, file, unix_now());
    }
    // Broadcasts first; the response is then built separately for the caller, with the caller's
    // own reaction and bookmark marks.
    message_changed(call.state, chat.id, message.id);
    return ok(*message_json(call.state.db, chat.id, message.id, call.signed_in().id));
}

// The caller supplies the previous content; the message itself is not read or changed here. Like
// an edit, this needs the caller's own, undeleted message.
HttpResponse add_history_entry(Call& call) {
    const Chat chat = member_chat(call);
    const Stored message = own_message(call, chat);
    add_history(call.state.db, message.id, object_field(call, "previous_content"), unix_now());
    return created(Json::object());
}

// Readable by anyone who can see the chat, not only members, and for deleted messages too, since
// message_of does not check is_deleted.
HttpResponse history(Call& call) {
    const Chat chat = visible_chat(call);
    const Stored message = message_of(call, chat);
    return ok(message_history(call.state.db, message.id));
}

// A deleted message keeps its row: its content is emptied and it is marked. Deleting it again
// is 404.
HttpResponse delete_message(Call& call) {
    const Chat chat = member_chat(call);
    const Stored message = own_message(call, chat);
    // The content becomes the empty JSON object, so the row still holds valid JSON for readers
    // that parse it.
    call.state.db.execute("UPDATE messages SET content = '{}', is_deleted = 1 WHERE id = ?",
                          message.id);
    message_changed(call.state, chat.id, message.id);
    return ok(Json::object());
}

// Takes an integer, or text that stoll reads completely. "12" gives 12, but "12a" stops after two
// of three characters and is refused. " 12" is accepted, because stoll skips leading whitespace.
// Out-of-range text makes stoll throw; that is caught here and reported as the same 400.
std::int64_t reaction_field(const Call& call) {
    const auto& body = body_object(call);
    const auto value = body.find("reaction");
    if (value == body.end() || value->is_null()) {
        throw bad_request("reaction", "This field is required.");
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_string()) {
        try {
            std::size_t used = 0;
            const std::string& text = value->get_ref<const std::string&>();
            const std::int64_t id = std::stoll(text, &used);
            if (used == text.size()) {
                return id;
            }
        } catch (const std::exception&) {
        }
    }
    throw bad_request("reaction", "A valid integer is required.");
}

HttpResponse add_reaction(Call& call) {
    const Chat chat = member_chat(call);
    const Stored message = message_of(call, chat);
    const std::int64_t reaction = reaction_field(call);
    // An unknown id is refused before anything is written or broadcast.
    if (!is_reaction(call.state.db, reaction)) {
        throw bad_request("reaction", "No reaction has this id.");
    }
    set_reaction(call.state.db, message.id, call.signed_in().id, reaction);
    message_changed(call.state, chat.id, message.id);
    // The summaries mark is_my from the caller's point of view, so the response shows the caller's
    // own reaction.
    return ok({{"reactions", reaction_summaries(call.state.db, message.id, call.signed_in().id)}});
}

HttpResponse delete_reaction(Call& call) {
    const Chat chat = member_chat(call);
    const Stored message = message_of(call, chat);
    // Removing when the caller has no reaction deletes nothing, but it still broadcasts and
    // answers 200.
    remove_reaction(call.state.db, message.id, call.signed_in().id);
    message_changed(call.state, chat.id, message.id);
    return ok({{"reactions", reaction_summaries(call.state.db, message.id, call.signed_in().id)}});
}

// Needs only a signed-in caller: the catalogue belongs to no chat.
HttpResponse catalogue(Call& call) {
    return ok(reaction_catalogue(call.state.db));
}

HttpResponse tags(Call& call) {
    return ok(message_tags(call.state.db, visible_message(call).id));
}

std::string tag_param(const Call& call) {
    const std::string& tag = call.param("tag");
    // size() counts bytes, not characters. "é" counts as 2, so a 42-character tag with non-ASCII
    // letters is refused.
    if (tag.empty() || tag.size() > 42) {
        throw bad_request("tag", "A tag has 1 to 42 characters.");
    }
    return tag;
}

HttpResponse add_message_tag(Call& call) {
    const Stored message = visible_message(call);
    // add_tag returns false when the insert was ignored, which is answered as tag_exists.
    if (!add_tag(call.state.db, message.id, tag_param(call))) {
        throw ApiError(400, detail_error("This tag has already been assigned", "tag_exists"));
    }
    return ok(Json::object());
}

HttpResponse remove_message_tag(Call& call) {
    const Stored message = visible_message(call);
    // The tag is not validated here. Removing a tag the message does not have deletes nothing, and
    // the answer is still 200.
    remove_tag(call.state.db, message.id, call.param("tag"));
    return ok(Json::object());
}

// Matches the text of plain contents, case-insensitively for ASCII letters; an encrypted
// content is never looked into, a deleted message never found.
HttpResponse search(Call& call) {
    const Chat chat = visible_chat(call);
    // A missing search_term reads as empty, which returns an empty data list without a query.
    const std::string term = call.query("search_term").value_or("");
    // Only exactly "1" selects oldest first; "true" or "yes" leave the newest first.
    const bool oldest_first = call.query("oldest_first").value_or("0") == "1";
    Json found = Json::array();
    if (term.empty()) {
        return ok({{"data", found}});
    }
    auto& db = call.state.db;
    // The sort direction is appended as text because SQL cannot bind a keyword; only the two fixed
    // literals can ever go in. A content without a $.text string reads as '' and cannot contain a
    // non-empty term.
    auto statement =
        db.prepare(std::string("SELECT id FROM messages WHERE chat_id = ? AND is_deleted = 0 AND "
                               "json_valid(content) AND instr(lower(COALESCE(json_extract(content, "
                               "'$.text'), '')), lower(?)) > 0 ORDER BY id ") +
                   (oldest_first ? "ASC" : "DESC"));
    statement.bind_all(chat.id, term);
    // All ids are read before any record is built, so this statement has finished stepping before
    // message_json runs its own queries.
    std::vector<std::int64_t> ids;
    while (statement.step()) {
        ids.push_back(statement.integer(0));
    }
    for (const std::int64_t id : ids) {
        found.push_back(*message_json(db, chat.id, id, call.signed_in().id));
    }
    return ok({{"data", std::move(found)}});
}

// Needs only a chat the caller can see, not membership. Unlike reactions, a bookmark is not
// broadcast to the other members.
HttpResponse bookmark(Call& call, bool on) {
    const Chat chat = visible_chat(call);
    const Stored message = message_of(call, chat);
    set_bookmark(call.state.db, message.id, call.signed_in().id, on);
    return ok(Json::object());
}

}  // namespace

// Every route needs a bearer token. The two bookmark routes share one handler, with the lambdas
// fixing whether the bookmark is set or cleared.
void add_message_actions_routes(Router& router) {
    using namespace message_actions;
    router.add({
        route_of(kUpdateMessage, Access::bearer, update_message),
        route_of(kAddHistory, Access::bearer, add_history_entry),
        route_of(kHistory, Access::bearer, history),
        route_of(kDeleteMessage, Access::bearer, delete_message),
        route_of(kAddReaction, Access::bearer, add_reaction),
        route_of(kDeleteReaction, Access::bearer, delete_reaction),
        route_of(kReactionCatalogue, Access::bearer, catalogue),
        route_of(kMessageTags, Access::bearer, tags),
        route_of(kAddTag, Access::bearer, add_message_tag),
        route_of(kRemoveTag, Access::bearer, remove_message_tag),
        route_of(kSearchChat, Access::bearer, search),
        route_of(kAddBookmark, Access::bearer, [](Call& call) { return bookmark(call, true); }),
        route_of(kRemoveBookmark, Access::bearer, [](Call& call) { return bookmark(call, false); }),
    });
}

}  // namespace corvexa::devserver
