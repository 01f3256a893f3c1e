/*
 * Reads the two stored upload lists into UploadLists, edits them in memory and writes them back as
 * JSON text. Reading runs list_of, then read_entries with attachment_of or position_of for each
 * item. member, text_of and whole_number let any field be absent or of another type without
 * throwing, so a bad item or entry is skipped instead of failing the whole read. The two lists are
 * read independently and never matched against each other; add, drop and forget change both lists
 * for the message they name.
 */
#include "attachments/queue_lists.h"

#include <algorithm>
#include <charconv>

#include "attachments/attachment_rules.h"

namespace corvexa::attachments {
namespace {

using nlohmann::json;

// Gives the field, or a null when `object` is not an object or lacks it. The null is static, so
// the returned reference outlives the call, which lets member(member(item, "file"), "size") chain
// without checks.
const json& member(const json& object, const char* name) {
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

// A whole number, or a text of digits.
std::optional<std::int64_t> whole_number(const json& value) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // An unsigned value above INT64_MAX gives nothing instead of wrapping to a negative
        // number.
        return number <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional(static_cast<std::int64_t>(number))
                   : std::nullopt;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars accepts a leading minus, so "-3" reads as -3. An empty text, trailing
        // characters as in "3x", or digits beyond the int64 range all give nothing.
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
            return number;
        }
    }
    return std::nullopt;
}

// A stored list: the list itself, or a JSON text of one.
json list_of(const json& stored) {
    if (stored.is_array()) {
        return stored;
    }
    if (stored.is_string()) {
        // Parsed with exceptions off, so malformed text yields a discarded value, not an array. It
        // therefore ends as the empty list, just as null, numbers and objects do.
        json parsed = json::parse(stored.get_ref<const std::string&>(), nullptr, false);
        if (parsed.is_array()) {
            return parsed;
        }
    }
    return json::array();
}

// An entry holding both keys is read as a message entry. {"message_id": null} is not an other
// entry either: it is read and then skipped.
bool is_other_entry(const json& entry) {
    return entry.is_object() && !entry.contains("message_id") && entry.contains("blog_id");
}

// The id must pass is_attachment_id, and the size, a number or digit text, must lie in 0 ..
// kMaxFileBytes. The chunk count is recomputed from the size, so a stored chunks_list is ignored:
// a size of 2097153 gives 2 chunks whatever the list held. Absent text fields become "".
std::optional<QueuedAttachment> attachment_of(const json& item) {
    const std::string id = text_of(member(item, "id"));
    const json& file = member(item, "file");
    const auto size = whole_number(member(file, "size"));
    if (!is_attachment_id(id) || !size || *size < 0 || *size > kMaxFileBytes) {
        return std::nullopt;
    }
    return QueuedAttachment{.id = id,
                            .type = known_kind(text_of(member(item, "type"))),
                            .url = text_of(member(item, "url")),
                            .chunks = chunk_count(*size),
                            .file = {.name = text_of(member(file, "name")),
                                     .type = text_of(member(file, "type")),
                                     .size = *size}};
}

// Only the id is checked. An integer id_chunk_file becomes text (12 gives "12"), and other types
// give "". A chunk_num that is absent, unreadable or not above 0 becomes 0, so "x" and -3 both
// read as 0.
std::optional<ChunkPosition> position_of(const json& item) {
    const std::string id = text_of(member(item, "id"));
    if (!is_attachment_id(id)) {
        return std::nullopt;
    }
    const json& upload_id = member(item, "id_chunk_file");
    std::string upload;
    if (upload_id.is_string()) {
        upload = upload_id.get<std::string>();
    } else if (upload_id.is_number_integer()) {
        upload = std::to_string(upload_id.get<std::int64_t>());
    }
    const auto chunk = whole_number(member(item, "chunk_num"));
    return ChunkPosition{
        .id = id, .chunk_num = chunk && *chunk > 0 ? *chunk : 0, .upload_id = std::move(upload)};
}

// Only the first entry of each message id is kept: a later duplicate goes with all its items, even
// when the first entry was empty. Within an entry, items `read` rejects and items repeating an
// earlier id are dropped. An entry left with no items still stays, with empty media.
template <class Entry, class Item, class Read>
void read_entries(const json& list, std::vector<Entry>& entries, json& others, Read read) {
    for (const json& entry : list) {
        if (is_other_entry(entry)) {
            others.push_back(entry);
            continue;
        }
        const auto message_id = whole_number(member(entry, "message_id"));
        const json& media = member(entry, "media");
        if (!message_id || !media.is_array()) {
            continue;
        }
        const bool listed = std::ranges::any_of(
            entries, [&](const Entry& known) { return known.message_id == *message_id; });
        if (listed) {
            continue;
        }
        Entry read_entry{.message_id = *message_id, .media = {}};
        for (const json& item : media) {
            std::optional<Item> made = read(item);
            const bool repeated =
                made && std::ranges::any_of(read_entry.media, [&](const Item& known) {
                    return known.id == made->id;
                });
            if (made && !repeated) {
                read_entry.media.push_back(std::move(*made));
            }
        }
        entries.push_back(std::move(read_entry));
    }
}

}  // namespace

// The first entry with this id, or null. The pointer aims into the vector, so a later add, drop or
// forget can leave it dangling.
QueuedMessage* UploadLists::message(std::int64_t message_id) {
    const auto found = std::ranges::find(messages, message_id, &QueuedMessage::message_id);
    return found == messages.end() ? nullptr : &*found;
}

QueuedAttachment* UploadLists::attachment(std::int64_t message_id, const std::string& id) {
    QueuedMessage* entry = message(message_id);
    if (!entry) {
        return nullptr;
    }
    const auto found = std::ranges::find(entry->media, id, &QueuedAttachment::id);
    return found == entry->media.end() ? nullptr : &*found;
}

// Searches positions alone, so it can find a position whose attachment is absent, as a stored list
// may hold.
ChunkPosition* UploadLists::position(std::int64_t message_id, const std::string& id) {
    const auto entry = std::ranges::find(positions, message_id, &QueuedPositions::message_id);
    if (entry == positions.end()) {
        return nullptr;
    }
    const auto found = std::ranges::find(entry->media, id, &ChunkPosition::id);
    return found == entry->media.end() ? nullptr : &*found;
}

// forget runs first so the message appears once in each list, with its new entries at the end.
// Each attachment starts over at chunk_num 0 without an upload id, so progress stored for the same
// message is not carried over.
void UploadLists::add(QueuedMessage added) {
    forget(added.message_id);
    QueuedPositions started{.message_id = added.message_id, .media = {}};
    for (const QueuedAttachment& item : added.media) {
        started.media.push_back(ChunkPosition{.id = item.id, .chunk_num = 0, .upload_id = {}});
    }
    messages.push_back(std::move(added));
    positions.push_back(std::move(started));
}

// After the attachment is erased, any empty entry of either list goes. That includes entries of
// other messages that were already empty, such as one read from the store with media [].
void UploadLists::drop(std::int64_t message_id, const std::string& id) {
    for (QueuedMessage& entry : messages) {
        if (entry.message_id == message_id) {
            std::erase_if(entry.media,
                          [&id](const QueuedAttachment& item) { return item.id == id; });
        }
    }
    for (QueuedPositions& entry : positions) {
        if (entry.message_id == message_id) {
            std::erase_if(entry.media, [&id](const ChunkPosition& item) { return item.id == id; });
        }
    }
    std::erase_if(messages, [](const QueuedMessage& entry) { return entry.media.empty(); });
    std::erase_if(positions, [](const QueuedPositions& entry) { return entry.media.empty(); });
}

void UploadLists::forget(std::int64_t message_id) {
    std::erase_if(messages, [message_id](const QueuedMessage& entry) {
        return entry.message_id == message_id;
    });
    std::erase_if(positions, [message_id](const QueuedPositions& entry) {
        return entry.message_id == message_id;
    });
}

// An id with a position but no attachment is included too. Sorting then unique keeps one copy of
// an id that both lists name. Ids inside the foreign entries are left out.
std::vector<std::string> UploadLists::ids() const {
    std::vector<std::string> out;
    for (const QueuedMessage& entry : messages) {
        for (const QueuedAttachment& item : entry.media) {
            out.push_back(item.id);
        }
    }
    for (const QueuedPositions& entry : positions) {
        for (const ChunkPosition& item : entry.media) {
            out.push_back(item.id);
        }
    }
    std::ranges::sort(out);
    const auto [first, last] = std::ranges::unique(out);
    out.erase(first, last);
    return out;
}

UploadLists read_upload_lists(const json& stored_attachments, const json& stored_chunks) {
    UploadLists lists;
    read_entries<QueuedMessage, QueuedAttachment>(list_of(stored_attachments), lists.messages,
                                                  lists.other_messages, attachment_of);
    read_entries<QueuedPositions, ChunkPosition>(list_of(stored_chunks), lists.positions,
                                                 lists.other_positions, position_of);
    return lists;
}

// chunks_list is rebuilt from the count, chunks 3 giving [0, 1, 2]. Foreign entries follow all
// message entries, so a post entry stored first comes back at the end.
std::string write_attachments(const UploadLists& lists) {
    json out = json::array();
    for (const QueuedMessage& entry : lists.messages) {
        json media = json::array();
        for (const QueuedAttachment& item : entry.media) {
            json chunks = json::array();
            for (std::int64_t k = 0; k < item.chunks; ++k) {
                chunks.push_back(k);
            }
            media.push_back(
                {{"id", item.id},
                 {"type", item.type},
                 {"url", item.url},
                 {"chunks_list", std::move(chunks)},
                 {"file",
                  {{"name", item.file.name}, {"type", item.file.type}, {"size", item.file.size}}}});
        }
        out.push_back({{"message_id", entry.message_id}, {"media", std::move(media)}});
    }
    for (const json& other : lists.other_messages) {
        out.push_back(other);
    }
    return out.dump();
}

// id_chunk_file is always written as text, "" before the first chunk was accepted.
std::string write_positions(const UploadLists& lists) {
    json out = json::array();
    for (const QueuedPositions& entry : lists.positions) {
        json media = json::array();
        for (const ChunkPosition& item : entry.media) {
            media.push_back({{"id", item.id},
                             {"chunk_num", item.chunk_num},
                             {"id_chunk_file", item.upload_id}});
        }
        out.push_back({{"message_id", entry.message_id}, {"media", std::move(media)}});
    }
    for (const json& other : lists.other_positions) {
        out.push_back(other);
    }
    return out.dump();
}

}  // namespace corvexa::attachments
