/*
 * Turns a stored message record into the view the UI draws. message_view first classifies the
 * record with kind_of, fills what every kind shares (author, own flag, time labels, reactions),
 * then adds per kind: action details for actions, and linked HTML, media, quote, forward, link
 * preview, poll and readers for messages; other kinds stop there. Field reads go through member,
 * which returns a shared static null for missing names or non-objects, so lookups can be chained
 * over absent parts. Media links are filtered to web addresses here; show_media is a separate pass
 * that rewrites them through a caller's Displayable.
 */
#include "messages/message_view.h"

#include <algorithm>
#include <cctype>

#include "attachments/attachment_rules.h"
#include "chats/chat_record.h"
#include "dates/label_items.h"
#include "messages/linkify.h"
#include "messages/secure_content.h"
#include "polls/poll_rules.h"

namespace corvexa::messages {
namespace {

using nlohmann::json;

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

// Empty strings, arrays and objects count as absent; false and 0 count as present.
bool present(const json& content, std::string_view name) {
    const json& value = member(content, name);
    if (value.is_null()) {
        return false;
    }
    if (value.is_string() || value.is_array() || value.is_object()) {
        return !value.empty();
    }
    return true;
}

std::string label(const ViewContext& context, dates::LabelKind kind, std::int64_t seconds) {
    return text_of(dates::label_of(context.labels, kind, seconds));
}

json or_null(const json& value) {
    return value;
}

// The order decides: an encrypted content is "undecryptable" even on a deleted record, and a
// deleted record is "deleted" whatever its content. A poll in the content without one on the
// record is "deletedPoll"; the "deleted chat" action is "hidden".
std::string kind_of(const json& record, const json& content) {
    if (is_encrypted(content)) {
        return "undecryptable";
    }
    if (member(record, "is_deleted") == true) {
        return "deleted";
    }
    if (present(content, "action")) {
        return action_code(text_of(member(content, "action"))) == "deleted chat" ? "hidden"
                                                                                 : "action";
    }
    if (present(content, "poll") && !present(record, "poll")) {
        return "deletedPoll";
    }
    if (present(content, "text") || present(content, "media") || present(content, "forward") ||
        present(content, "quote") || present(record, "poll")) {
        return "message";
    }
    return "hidden";
}

bool is_web_address(std::string_view link) {
    const auto starts = [link](std::string_view scheme) {
        return link.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), link.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    return starts("https://") || starts("http://");
}

// An empty link, or no Displayable, returns the link unchanged.
std::string shown(const Displayable& displayable, const std::string& link) {
    if (link.empty() || !displayable) {
        return link;
    }
    return displayable(link);
}

}  // namespace

std::vector<api::MediaView> media_views(const json& media) {
    std::vector<api::MediaView> views;
    if (!media.is_array()) {
        return views;
    }
    for (const json& item : media) {
        if (!item.is_object()) {
            continue;
        }
        const std::string link = text_of(member(item, "url"));
        // What a sender wrote: only web addresses become sources and links (a "javascript:" link
        // would run in the app's page). An item with another kind of link is not drawn.
        if (!link.empty() && !is_web_address(link)) {
            continue;
        }
        const std::string status = text_of(member(item, "status"));
        const bool uploading = link.empty() || status == "uploading" || status == "loading";
        std::string poster = text_of(member(item, link.empty() ? "img" : "poster"));
        if (!is_web_address(poster)) {
            poster.clear();
        }
        api::MediaView view{
            .id = chats::id_text(member(item, "id")),
            .kind = attachments::known_kind(text_of(member(item, "type"))),
            .url = uploading ? std::string() : link,
            .poster = std::move(poster),
            .uploading = uploading,
            .width = std::nullopt,
            .height = std::nullopt,
            .file_name = uploading ? std::string() : attachments::last_segment(link)};
        if (!uploading) {
            if (const auto size = attachments::display_size(link)) {
                view.width = size->width;
                view.height = size->height;
            }
        }
        views.push_back(std::move(view));
    }
    return views;
}

// Runs after media_views has filled view.media; without a Displayable nothing changes, and empty
// links stay empty.
void show_media(api::MessageView& view, const Displayable& displayable) {
    if (!displayable) {
        return;
    }
    for (api::MediaView& item : view.media) {
        item.url = shown(displayable, item.url);
        item.poster = shown(displayable, item.poster);
    }
}

// Three action texts get codes; every other text, "deleted chat" included, comes back unchanged.
std::string action_code(std::string_view action) {
    if (action == "created chat") {
        return "created_chat";
    }
    if (action == "joined chat") {
        return "join_chat";
    }
    if (action == "left chat") {
        return "left_chat";
    }
    return std::string(action);
}

std::optional<std::int64_t> message_id_of(const json& record) {
    return chats::seconds_of(member(record, "message_id"));
}

api::MessageView message_view(const json& record, const ViewContext& context) {
    const json& content = member(record, "content");
    const std::string author = text_of(member(record, "author"));
    // A missing or unreadable creation time gives 0, and then both date labels stay empty.
    const std::int64_t time = chats::seconds_of(member(record, "creation_datetime")).value_or(0);
    // is_own needs a non-empty author equal to the context user name, so an empty author is never
    // own.
    api::MessageView view{
        .message_id = message_id_of(record).value_or(0),
        .chat_id = chats::id_text(member(record, "chat")),
        .author = author,
        .author_avatar = text_of(member(record, "author_avatar")),
        .is_own = !author.empty() && author == context.username,
        .kind = kind_of(record, content),
        .media = {},
        .upload_state = "none",
        .quote = nullptr,
        .forward = nullptr,
        .poll = nullptr,
        .ogp = nullptr,
        .is_edited = member(record, "is_edited") == true,
        .time = time,
        .time_label = time > 0 ? label(context, dates::LabelKind::ListTime, time) : std::string(),
        .day_label = time > 0 ? label(context, dates::LabelKind::DayLabel, time) : std::string(),
        .reactions = or_null(member(record, "reactions")),
        .state = "sent",
    };
    if (view.kind == "action") {
        const json& user = member(content, "user");
        std::string actor = text_of(member(user, "fullname"));
        // A full name that is empty or only spaces falls back to the user name.
        if (actor.find_first_not_of(' ') == std::string::npos) {
            actor = text_of(member(user, "username"));
        }
        const auto stamp = chats::seconds_of(member(content, "timestamp"));
        view.action = api::MessageAction{
            .actor = std::move(actor),
            .avatar = text_of(member(user, "avatar")),
            .code = action_code(text_of(member(content, "action"))),
            .clock_label = stamp ? label(context, dates::LabelKind::Clock, *stamp) : std::string()};
        return view;
    }
    // Deleted, hidden, undecryptable and deletedPoll records return with only the shared fields.
    if (view.kind != "message") {
        return view;
    }
    view.html = linkify(text_of(member(content, "text")));
    view.media = media_views(member(content, "media"));
    view.quote = or_null(member(content, "quote"));
    view.forward = or_null(member(content, "forward"));
    view.ogp = or_null(member(content, "ogp"));
    if (const json& poll = member(record, "poll"); poll.is_object()) {
        view.poll = polls::poll_view(poll);  // drawn as contract::polls::PollView
    }
    if (view.is_own) {
        const json& readers = member(record, "readed_by");
        if (readers.is_array()) {
            for (const json& reader : readers) {
                const std::string name = text_of(member(reader, "username"));
                if (name.empty() || name == context.username) {
                    continue;
                }
                // Skipped entries are the nameless ones and the user's own; at most three others
                // are kept, but more_readers counts every entry, so readers [me, a, b, c] keep a,
                // b, c and still set more_readers.
                if (view.readers.size() < 3) {
                    view.readers.push_back(api::Reader{
                        .username = name, .avatar = text_of(member(reader, "user_avatar"))});
                }
            }
            view.more_readers = readers.size() > 3;
        }
    }
    return view;
}

}  // namespace corvexa::messages
