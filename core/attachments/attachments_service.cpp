/*
 * Moves files from the composer to their place in sent messages. Composer files live in memory per
 * chat, and their chunks are written to a chunk folder. At send time they are held under the
 * outbox's local id and saved to the store. Once the message has a server id they move into the
 * stored upload lists and go up one chunk at a time. When a message's files have links,
 * write_links loads the message, decrypts it if needed, fills the links into its media,
 * re-encrypts it in secure chats and sends the update. ensure_loaded reads the stored state once
 * and clears leftovers; file work runs on a pool through on_files, and uploads run detached
 * holding only a weak pointer.
 */
#include "attachments/attachments_service.h"

#include <algorithm>
#include <cmath>

#include "attachments/chunk_files.h"
#include "attachments/storage_client.h"
#include "base/event_loop.h"
#include "base/failure.h"
#include "base/log.h"
#include "base/sleep.h"
#include "chats/chat_record.h"
#include "chats/chats_service.h"
#include "crypto/base64.h"
#include "message_actions/message_actions_endpoints.h"
#include "messages/messages_endpoints.h"
#include "messages/secure_content.h"
#include "net/endpoint.h"
#include "store/keys/chats.h"
#include "store/keys/collections.h"

namespace corvexa::attachments {
namespace {

using nlohmann::json;
namespace stored = store::keys::attachments;

// Attachments of messages in the outbox, kept apart from the queue's two lists.
constexpr std::string_view kHeldKey = "stored_attachments_sending";

// Errors made here carry status 0 and no body. By contrast, retry answers an unknown message with
// 404.
Error failed(std::string_view message) {
    return Error{.status = 0, .message = std::string(message), .body = nullptr};
}

// Keys uploads_. For example, chat "c1" with message 42 gives "c1/42"; item_key appends the
// attachment id, as in "c1/42/k3x", to key running_items_.
std::string message_key(const std::string& chat_id, std::int64_t message_id) {
    return chat_id + "/" + std::to_string(message_id);
}

std::string item_key(const std::string& chat_id, std::int64_t message_id, const std::string& id) {
    return message_key(chat_id, message_id) + "/" + id;
}

// Gives the fraction rounded to two places. For 1 done of 3: 1/3×100 = 33.3, which rounds to 33,
// giving 0.33. A total of zero or less counts as complete.
double share(std::int64_t done, std::int64_t total) {
    if (total <= 0) {
        return 1.0;
    }
    return std::round(static_cast<double>(done) / static_cast<double>(total) * 100.0) / 100.0;
}

// A field that is absent or not a string reads as empty, so a comparison with "uploading" just
// fails.
std::string text_of(const json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Media ids may be strings or integers, so 42 becomes "42". Anything else gives an empty id, which
// start_item ignores.
std::string id_text(const json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    return {};
}

// Reuses write_attachments by wrapping each held list as a message with id 0 and keeping only the
// "media" of its first entry. The stored value maps each local id to {chat_id, media}.
json held_to_json(
    const std::map<std::string, std::pair<std::string, std::vector<QueuedAttachment>>>& held) {
    json out = json::object();
    for (const auto& [local_id, entry] : held) {
        UploadLists one;
        one.messages.push_back(QueuedMessage{.message_id = 0, .media = entry.second});
        out[local_id] = {{"chat_id", entry.first},
                         {"media", json::parse(write_attachments(one))[0]["media"]}};
    }
    return out;
}

// Does the reverse of held_to_json: each entry is wrapped as a one-message list with id 0 and read
// with no chunk positions. Entries without a string chat_id, or that read to no message, are
// dropped. A stored value that is not an object gives an empty map.
std::map<std::string, std::pair<std::string, std::vector<QueuedAttachment>>> held_from_json(
    const json& stored_value) {
    std::map<std::string, std::pair<std::string, std::vector<QueuedAttachment>>> held;
    if (!stored_value.is_object()) {
        return held;
    }
    for (const auto& [local_id, entry] : stored_value.items()) {
        if (!entry.is_object() || !entry.value("chat_id", json()).is_string()) {
            continue;
        }
        const json list =
            json::array({{{"message_id", 0}, {"media", entry.value("media", json())}}});
        UploadLists read = read_upload_lists(list, json());
        if (!read.messages.empty()) {
            held[local_id] = {entry["chat_id"].get<std::string>(),
                              std::move(read.messages.front().media)};
        }
    }
    return held;
}

}  // namespace

// One composer file. saved holds one flag per chunk. A file of size 0 has no chunks, so it is
// ready as soon as it is added.
struct AttachmentsService::Kept {
    std::string id;
    std::string name;
    std::string mime_type;
    std::int64_t size = 0;
    std::int64_t chunks = 0;
    std::vector<bool> saved;
    bool voice = false;
    // Bumped by a replacement: a write of the earlier content no longer counts.
    std::uint64_t generation = 0;

    // ready compares the number of set flags with chunks. A chunk written twice still counts once.
    [[nodiscard]] std::int64_t saved_count() const { return std::ranges::count(saved, true); }
    [[nodiscard]] bool ready() const { return saved_count() == chunks; }
};

// Upload state for one message, keyed by message_key. running counts item uploads in flight.
// failed stays set until a retry or a new start clears it. updating and update_again keep
// write_links to one run per message. gallery collects {type, file} entries until an update
// carries them.
struct AttachmentsService::MessageUploads {
    int running = 0;
    bool failed = false;
    bool updating = false;
    bool update_again = false;
    json gallery = json::array();
};

// loading_ is tied to the loop and lets only one caller at a time run the first load.
AttachmentsService::AttachmentsService(AttachmentsServices services)
    : services_(std::move(services)),
      folder_(chunk_folder(services_.data_dir)),
      loading_(services_.loop) {}

// Cancelling lifetime_ stops the uploads, retry sleeps and server calls that were given it.
AttachmentsService::~AttachmentsService() {
    lifetime_.cancel();
}

// Every caller captures the folder and ids by value, so the pooled work reads no member of the
// service.
template <class Work>
auto AttachmentsService::on_files(Work work) {
    return run_on_pool(files_, std::move(work));
}

bool AttachmentsService::busy() const {
    // True while any message has an item uploading or a links update under way.
    return std::ranges::any_of(uploads_, [](const auto& entry) {
        return entry.second.running > 0 || entry.second.updating;
    });
}

Task<UploadLists> AttachmentsService::lists() {
    co_await ensure_loaded();
    // Returns a copy, taken after the stored lists are loaded.
    co_return lists_;
}

// ---------------------------------------------------------------------------------------------
// The stored lists and the start-up clean-up.

Task<> AttachmentsService::ensure_loaded() {
    if (loaded_) {
        co_return;
    }
    // A caller that waited here may find the load already finished by an earlier caller, so
    // loaded_ is checked again.
    const auto turn = co_await loading_.take_turn();  // one load; later callers find it done
    if (loaded_) {
        co_return;
    }
    store::Store& store = services_.api.store;
    const json attachments = co_await store.get(store::Record::Attachments, stored::kAttachments);
    const json chunks = co_await store.get(store::Record::Attachments, stored::kChunk);
    lists_ = read_upload_lists(attachments, chunks);
    held_ = held_from_json(co_await store.get(store::Record::Attachments, kHeldKey));
    // Files held for a message the outbox no longer has (the app stopped between the two
    // writes) belong to nothing.
    const json outbox = co_await store.get(store::Record::Chats, store::keys::chats::kOutbox);
    const std::size_t held_before = held_.size();
    // A held entry survives only when the outbox is an array holding an object whose local_id
    // equals the entry's key. An outbox that is not an array drops every held entry.
    std::erase_if(held_, [&outbox](const auto& entry) {
        return !outbox.is_array() || std::ranges::none_of(outbox, [&entry](const json& waiting) {
            return waiting.is_object() && waiting.value("local_id", json()) == json(entry.first);
        });
    });
    // The store is written only when something was dropped.
    if (held_.size() != held_before) {
        co_await save_held();
    }
    // Chunk files no queue entry names are left from attachments that were never sent (the
    // composer lives in memory) or from a queue that was cleared.
    std::set<std::string, std::less<>> kept;
    // The set of ids to keep collects those of the queued lists, the held entries and the
    // composer. Chunk files of any other id are deleted.
    for (const std::string& id : lists_.ids()) {
        kept.insert(id);
    }
    for (const auto& [local_id, entry] : held_) {
        for (const QueuedAttachment& item : entry.second) {
            kept.insert(item.id);
        }
    }
    for (const auto& [chat_id, list] : composer_) {
        for (const Kept& item : list) {
            kept.insert(item.id);
        }
    }
    auto cleaning =
        on_files([folder = folder_, kept] { return remove_unnamed_chunks(folder, kept); });
    const std::size_t removed = co_await std::move(cleaning);
    if (removed > 0) {
        debug_log(std::to_string(removed) + " chunk files of no attachment removed");
    }
    // From here on, callers return at once without loading.
    loaded_ = true;
}

// The lists are stored as two records, attachments and chunk positions, written one after the
// other.
Task<> AttachmentsService::save_lists() {
    store::Store& store = services_.api.store;
    json attachments = write_attachments(lists_);
    json positions = write_positions(lists_);
    co_await store.set(store::Record::Attachments, stored::kAttachments, std::move(attachments));
    co_await store.set(store::Record::Attachments, stored::kChunk, std::move(positions));
}

Task<> AttachmentsService::save_held() {
    json held = held_to_json(held_);
    co_await services_.api.store.set(store::Record::Attachments, kHeldKey, std::move(held));
}

// ---------------------------------------------------------------------------------------------
// The composer.

AttachmentsService::Kept* AttachmentsService::kept(const std::string& chat_id,
                                                   const std::string& id) {
    // The pointer points into the chat's vector, so adding or erasing in that list invalidates it.
    // Callers look the item up again after each co_await.
    const auto chat = composer_.find(chat_id);
    if (chat == composer_.end()) {
        return nullptr;
    }
    const auto found = std::ranges::find(chat->second, id, &Kept::id);
    return found == chat->second.end() ? nullptr : &*found;
}

api::LocalAttachment AttachmentsService::view_of(const Kept& item) const {
    return api::LocalAttachment{.id = item.id,
                                .kind = kind_of_mime(item.mime_type),
                                .name = item.name,
                                .mime_type = item.mime_type,
                                .size = item.size,
                                .chunk_count = item.chunks,
                                .saved_chunks = item.saved_count(),
                                .ready = item.ready()};
}

Task<Result<api::LocalAttachment>> AttachmentsService::add(std::string chat_id, std::string name,
                                                           std::string mime_type, std::int64_t size,
                                                           bool voice) {
    // The bounds are inclusive: 0 bytes and exactly 1 GiB are accepted.
    if (size < 0 || size > kMaxFileBytes) {
        co_return failed("invalid params: size (negative or above 1 GiB)");
    }
    // A voice recording may come without a name because it is given one below.
    if (name.empty() && !voice) {
        co_return failed("invalid params: name");
    }
    co_await ensure_loaded();
    // Creates the chat's list if it has none.
    std::vector<Kept>& list = composer_[chat_id];
    if (voice) {
        // One voice file per composer: a new recording replaces the earlier one.
        std::vector<std::string> earlier_voice;
        // The ids are collected before the erase so the earlier recording's chunk files can be
        // deleted afterwards.
        for (const Kept& earlier : list) {
            if (earlier.voice) {
                earlier_voice.push_back(earlier.id);
            }
        }
        std::erase_if(list, [](const Kept& earlier) { return earlier.voice; });
        for (std::string& earlier : earlier_voice) {
            auto removing = on_files([folder = folder_, earlier = std::move(earlier)] {
                remove_chunks(folder, earlier);
            });
            co_await std::move(removing);
        }
        name = voice_file_name(services_.local_time());
        mime_type = "audio/wav";
    }
    // ids_ gives increasing ids. A 5 MiB file gets chunk_count 3 (2, 2 and 1 MiB), all unsaved.
    Kept item{.id = ids_.next(services_.now()),
              .name = std::move(name),
              .mime_type = std::move(mime_type),
              .size = size,
              .chunks = chunk_count(size),
              .saved = std::vector<bool>(static_cast<std::size_t>(chunk_count(size)), false),
              .voice = voice,
              .generation = 0};
    api::LocalAttachment view = view_of(item);
    list.push_back(std::move(item));
    co_return view;
}

Task<Result<api::LocalAttachment>> AttachmentsService::write_chunk(std::string chat_id,
                                                                   std::string id,
                                                                   std::int64_t index,
                                                                   std::string data) {
    Kept* item = kept(chat_id, id);
    if (!item) {
        co_return failed("unknown attachment");
    }
    // Valid indexes run from 0 to chunks − 1, so an empty file accepts no chunk.
    if (index < 0 || index >= item->chunks) {
        co_return failed("invalid params: index");
    }
    // Every chunk is full except the last. In a 5 MiB file, chunk 2 expects 5 MiB − 2×2 MiB =
    // 1048576 bytes.
    const std::int64_t expected =
        index + 1 < item->chunks ? kChunkBytes : item->size - (item->chunks - 1) * kChunkBytes;
    // Base64 of the slice: 4 characters per 3 bytes.
    if (static_cast<std::int64_t>(data.size()) != (expected + 2) / 3 * 4) {
        co_return failed("invalid params: data");
    }
    std::optional<crypto::Bytes> bytes = crypto::base64_decode(data);
    data.clear();
    if (!bytes || static_cast<std::int64_t>(bytes->size()) != expected) {
        co_return failed("invalid params: data");
    }
    // If a replace runs while the file is being written, the generation no longer matches, and
    // this chunk of the old content is not marked saved.
    const std::uint64_t generation = item->generation;
    auto writing = on_files([folder = folder_, id, index, slice = std::move(*bytes)] {
        return write_chunk_file(
            folder, id, index,
            std::string_view(reinterpret_cast<const char*>(slice.data()), slice.size()));
    });
    const bool written = co_await std::move(writing);
    item = kept(chat_id, id);  // the composer may have changed meanwhile
    if (!item) {
        co_return failed("unknown attachment");
    }
    // An attachment removed meanwhile is reported as unknown before a failed write is reported.
    if (!written) {
        co_return Error{.status = 0, .message = "The chunk could not be saved", .body = nullptr};
    }
    if (item->generation == generation) {
        item->saved[static_cast<std::size_t>(index)] = true;
    }
    co_return view_of(*item);
}

Task<Result<api::LocalAttachment>> AttachmentsService::replace(std::string chat_id, std::string id,
                                                               std::string name,
                                                               std::string mime_type,
                                                               std::int64_t size) {
    if (size < 0 || size > kMaxFileBytes) {
        co_return failed("invalid params: size (negative or above 1 GiB)");
    }
    Kept* item = kept(chat_id, id);
    if (!item) {
        co_return failed("unknown attachment");
    }
    // The bump makes chunk writes already in flight for the old content count for nothing.
    ++item->generation;
    if (!name.empty()) {
        item->name = std::move(name);
    }
    item->mime_type = std::move(mime_type);
    item->size = size;
    item->chunks = chunk_count(size);
    item->saved.assign(static_cast<std::size_t>(item->chunks), false);
    // The view is taken before the await, because the item pointer may no longer be valid
    // afterwards.
    const api::LocalAttachment view = view_of(*item);
    auto removing = on_files([folder = folder_, id] { remove_chunks(folder, id); });
    co_await std::move(removing);
    co_return view;
}

Task<Result<Done>> AttachmentsService::remove(std::string chat_id, std::string id) {
    Kept* item = kept(chat_id, id);
    if (item) {
        // The entry is erased before its files are deleted, so the id can no longer be found once
        // the awaited deletion is under way.
        std::erase_if(composer_[chat_id], [&id](const Kept& kept) { return kept.id == id; });
        auto removing = on_files([folder = folder_, id] { remove_chunks(folder, id); });
        co_await std::move(removing);
    }
    co_return Done{};
}

Task<api::ComposerAttachments> AttachmentsService::composer(std::string chat_id) {
    api::ComposerAttachments result{.chat_id = chat_id, .attachments = {}};
    // A chat with no list gives an empty array, and no list is created for it.
    if (const auto chat = composer_.find(chat_id); chat != composer_.end()) {
        for (const Kept& item : chat->second) {
            if (!item.voice) {
                result.attachments.push_back(view_of(item));
            }
        }
    }
    co_return result;
}

// ---------------------------------------------------------------------------------------------
// Sending.

Task<Result<json>> AttachmentsService::hold_for_send(std::string chat_id,
                                                     std::vector<std::string> ids,
                                                     std::string local_id) {
    co_await ensure_loaded();
    std::vector<QueuedAttachment> items;
    json media = json::array();
    for (const std::string& id : ids) {
        const Kept* item = kept(chat_id, id);
        // The call fails as a whole, before anything changes, if any id is unknown, a voice file,
        // not fully written or listed twice.
        const bool repeated = std::ranges::find(items, id, &QueuedAttachment::id) != items.end();
        if (!item || item->voice || !item->ready() || repeated) {
            co_return failed(kNotReady);
        }
        const std::string kind = kind_of_mime(item->mime_type);
        items.push_back(QueuedAttachment{
            .id = item->id,
            .type = kind,
            .url = "",
            .chunks = item->chunks,
            .file = {.name = item->name, .type = item->mime_type, .size = item->size}});
        // The returned media says "uploading" with no url. message_created and resume start
        // uploads for exactly such entries.
        media.push_back({{"id", item->id}, {"type", kind}, {"status", "uploading"}});
    }
    // Only the composer entries go. Their chunk files stay, now named by the held list.
    std::erase_if(composer_[chat_id], [&ids](const Kept& item) {
        return std::ranges::find(ids, item.id) != ids.end();
    });
    // A second hold under the same local id replaces the first one.
    held_[local_id] = {chat_id, std::move(items)};
    // Saved before returning, so the files survive a restart until the message is created or
    // discarded.
    co_await save_held();
    co_return media;
}

Task<> AttachmentsService::message_created(std::string local_id, std::string chat_id, json record) {
    co_await ensure_loaded();
    const auto held = held_.find(local_id);
    // Without a held entry or a readable message id, nothing happens.
    const auto message_id =
        record.is_object() ? chats::seconds_of(record.value("message_id", json())) : std::nullopt;
    if (held == held_.end() || !message_id) {
        co_return;
    }
    // The lists are saved before the held map. If the app stops between the two writes, the next
    // load drops the held copy once the outbox no longer names it.
    lists_.add(QueuedMessage{.message_id = *message_id, .media = std::move(held->second.second)});
    held_.erase(held);
    co_await save_lists();
    co_await save_held();
    const json& media =
        record["content"].is_object() ? record["content"].value("media", json()) : json();
    if (!media.is_array()) {
        co_return;
    }
    // Uploads start only for items still "uploading" with no url. start_item skips empty ids and
    // ids the lists lack.
    for (const json& item : media) {
        if (item.is_object() && text_of(item.value("status", json())) == "uploading" &&
            text_of(item.value("url", json())).empty()) {
            start_item(chat_id, *message_id, id_text(item.value("id", json())));
        }
    }
}

Task<> AttachmentsService::message_discarded(std::string local_id) {
    co_await ensure_loaded();
    const auto held = held_.find(local_id);
    if (held == held_.end()) {
        co_return;
    }
    std::vector<QueuedAttachment> items = std::move(held->second.second);
    held_.erase(held);
    // The held map is stored without the entry before its chunk files are deleted.
    co_await save_held();
    for (const QueuedAttachment& item : items) {
        auto removing = on_files([folder = folder_, id = item.id] { remove_chunks(folder, id); });
        co_await std::move(removing);
    }
}

// Sends the recording whole and at once rather than through the queue. On success it is removed
// from the composer, which deletes its chunks.
Task<Result<std::string>> AttachmentsService::upload_voice(std::string chat_id, std::string id,
                                                           CancellationScope scope) {
    const Kept* item = kept(chat_id, id);
    if (!item || !item->voice || !item->ready()) {
        co_return failed(kNotReady);
    }
    // The name and type are copied before the await, because the composer may change while the
    // chunks are read.
    const FilePart file{.name = item->name, .mime_type = item->mime_type, .bytes = {}};
    const std::int64_t chunks = item->chunks;
    // Joins the chunks in order. Any missing chunk gives no bytes at all.
    auto reading = on_files([folder = folder_, id, chunks] {
        std::optional<std::string> whole = std::string();
        for (std::int64_t k = 0; k < chunks && whole; ++k) {
            std::optional<std::string> slice = read_chunk_file(folder, id, k);
            if (!slice) {
                return std::optional<std::string>();
            }
            whole->append(*slice);
        }
        return whole;
    });
    std::optional<std::string> bytes = co_await std::move(reading);
    if (!bytes) {
        co_return failed(kVoiceUploadFailed);
    }
    FilePart whole{.name = file.name, .mime_type = file.mime_type, .bytes = std::move(*bytes)};
    Result<std::string> link = co_await upload_file(services_.api, std::move(whole), false, scope);
    // A NoResult from the upload is passed on as it is, not turned into an error.
    if (link.is_no_result()) {
        co_return NoResult{};
    }
    // A result with an empty link counts as a failed upload.
    if (!link.has_value() || link.value().empty()) {
        if (link.is_error()) {
            log_failure(link.error(), "The voice message was not uploaded:");
        }
        co_return failed(kVoiceUploadFailed);
    }
    co_await remove(chat_id, id);
    co_return link.value();
}

// ---------------------------------------------------------------------------------------------
// The upload queue.

std::string AttachmentsService::upload_state(const std::string& chat_id,
                                             std::int64_t message_id) const {
    // A message with no entry reads "none". "failed" shows only when nothing is running or
    // updating.
    const auto found = uploads_.find(message_key(chat_id, message_id));
    if (found == uploads_.end()) {
        return "none";
    }
    if (found->second.running > 0 || found->second.updating) {
        return "running";
    }
    return found->second.failed ? "failed" : "none";
}

void AttachmentsService::changed(const std::string& chat_id, std::int64_t message_id) {
    if (services_.state_changed) {
        services_.state_changed(chat_id, message_id);
    }
}

void AttachmentsService::set_failed(const std::string& chat_id, std::int64_t message_id) {
    // Creates the message's entry if it has none.
    uploads_[message_key(chat_id, message_id)].failed = true;
}

void AttachmentsService::start_item(std::string chat_id, std::int64_t message_id, std::string id) {
    const std::string key = item_key(chat_id, message_id, id);
    // An item is skipped if its id is empty, if it already runs under this key, or if the queued
    // lists lack it.
    if (id.empty() || running_items_.contains(key) || !lists_.attachment(message_id, id)) {
        return;  // running already, or not this device's file: left as it is
    }
    running_items_.insert(key);
    MessageUploads& uploads = uploads_[message_key(chat_id, message_id)];
    // Counted before the task is spawned, so upload_state says "running" at once. An earlier
    // failure is cleared.
    ++uploads.running;
    uploads.failed = false;
    changed(chat_id, message_id);
    // The coroutine lambda captures nothing and takes its arguments by value, so the task's state
    // does not depend on the lambda object. Holding a weak pointer, it ends quietly if the service
    // is gone.
    spawn_detached(services_.loop,
                   [](std::weak_ptr<AttachmentsService> weak, std::string chat_id,
                      std::int64_t message_id, std::string id) -> Task<> {
                       const auto self = weak.lock();
                       if (!self) {
                           co_return;
                       }
                       co_await self->upload_item(std::move(chat_id), message_id, std::move(id));
                   }(weak_from_this(), std::move(chat_id), message_id, std::move(id)));
}

Task<> AttachmentsService::upload_item(std::string chat_id, std::int64_t message_id,
                                       std::string id) {
    const std::string key = item_key(chat_id, message_id, id);
    const std::string message = message_key(chat_id, message_id);
    // Undoes start_item's count. An item that vanished finishes with ok true, so no failure is
    // shown for it.
    const auto finish = [this, &key, &message, &chat_id, message_id](bool ok) {
        running_items_.erase(key);
        MessageUploads& uploads = uploads_[message];
        --uploads.running;
        if (!ok) {
            uploads.failed = true;
        }
        changed(chat_id, message_id);
    };

    // Pointers into lists_ may not survive an await, so they are looked up again after each one.
    QueuedAttachment* item = lists_.attachment(message_id, id);
    ChunkPosition* position = lists_.position(message_id, id);
    if (!item) {
        finish(true);
        co_return;
    }
    // An item with no position gets one at chunk 0, and the message's position entry is created if
    // missing, so progress can be stored.
    if (!position) {
        auto entry = std::ranges::find(lists_.positions, message_id, &QueuedPositions::message_id);
        if (entry == lists_.positions.end()) {
            lists_.positions.push_back(QueuedPositions{.message_id = message_id, .media = {}});
            entry = std::prev(lists_.positions.end());
        }
        entry->media.push_back(ChunkPosition{.id = id, .chunk_num = 0, .upload_id = {}});
    }
    std::string link = item->url;
    const std::int64_t total = item->chunks;
    const QueuedFile file = item->file;
    const bool convert = needs_convert(file.type);

    // A failed whole upload leaves link empty. The loop is then skipped and the check below ends
    // the item as failed.
    if (link.empty() && total == 0) {
        // An empty file has no chunk to send: it goes up whole.
        FilePart empty{.name = file.name, .mime_type = file.type, .bytes = {}};
        Result<std::string> whole =
            co_await upload_file(services_.api, std::move(empty), convert, lifetime_);
        link = whole.has_value() ? whole.value() : std::string();
    }
    const ChunkPosition* start = lists_.position(message_id, id);
    if (!start) {
        finish(true);  // the message was forgotten meanwhile
        co_return;
    }
    // Uploading resumes at the stored chunk_num.
    std::int64_t k = start->chunk_num;
    while (link.empty() && k < total) {
        // Published before sending. buffer counts this chunk as loaded; progress counts only the
        // chunks finished. For k = 1 of 4, that is 0.5 and 0.25.
        services_.api.publish_update(api::AttachmentsProgressUpdate{.chat_id = chat_id,
                                                                    .message_id = message_id,
                                                                    .buffer = share(k + 1, total),
                                                                    .progress = share(k, total)});
        auto reading =
            on_files([folder = folder_, id, k] { return read_chunk_file(folder, id, k); });
        std::optional<std::string> bytes = co_await std::move(reading);
        if (!bytes) {
            debug_log("The chunk file " + std::to_string(k) + " of an upload is missing");
            finish(false);
            co_return;
        }
        // Empty until the first chunk's answer gives an upload id. Every later chunk carries that
        // id.
        const std::string upload_id = lists_.position(message_id, id)
                                          ? lists_.position(message_id, id)->upload_id
                                          : std::string();
        Result<ChunkAnswer> answer = NoResult{};
        // Makes at most one more post than there are pauses; two pauses allow three posts. The
        // loop stops early on an answer or on cancellation. A NoResult is retried like an error.
        for (std::size_t attempt = 0;; ++attempt) {
            ChunkPost post{.file_name = file.name,
                           .mime_type = file.type,
                           .index = k,
                           .total = total,
                           .upload_id = upload_id,
                           .convert = convert,
                           .bytes = *bytes};
            answer = co_await upload_chunk(services_.api, std::move(post), lifetime_);
            if (answer.has_value() || lifetime_.cancelled() ||
                attempt >= services_.chunk_retry_pauses.size()) {
                break;
            }
            if (answer.is_error()) {
                log_failure(answer.error(), "A chunk was not accepted; trying again:");
            }
            const SleepOutcome waited =
                co_await services_.api.sleep(services_.chunk_retry_pauses[attempt], lifetime_);
            if (waited == SleepOutcome::Cancelled) {
                break;
            }
        }
        if (!answer.has_value()) {
            if (answer.is_error()) {
                log_failure(answer.error(), "The upload stopped at a chunk:");
            }
            finish(false);
            co_return;
        }
        ChunkPosition* saved = lists_.position(message_id, id);
        if (!saved) {
            finish(true);  // the message was forgotten meanwhile
            co_return;
        }
        // The upload id is taken only from the answer to chunk 0.
        if (k == 0 && !answer.value().upload_id.empty()) {
            saved->upload_id = answer.value().upload_id;
        }
        // Any answer with a link ends the loop, whether or not chunks remain.
        if (!answer.value().link.empty()) {
            link = answer.value().link;
            break;
        }
        // chunk_num stores the last chunk accepted, and the lists are saved after every chunk. A
        // restart begins again from that chunk.
        saved->chunk_num = k;
        services_.api.publish_update(
            api::AttachmentsProgressUpdate{.chat_id = chat_id,
                                           .message_id = message_id,
                                           .buffer = share(k + 1, total),
                                           .progress = share(k + 1, total)});
        co_await save_lists();
        ++k;
    }
    if (link.empty()) {
        debug_log("The storage server gave no link for an upload");
        finish(false);
        co_return;
    }
    // Complete: the link is kept with the attachment until the message holds it, so a failed
    // update loses nothing; the chunk files are no longer needed.
    if (QueuedAttachment* done = lists_.attachment(message_id, id); done && done->url.empty()) {
        done->url = link;
        uploads_[message].gallery.push_back({{"type", done->type}, {"file", link}});
        co_await save_lists();
    }
    auto removing = on_files([folder = folder_, id] { remove_chunks(folder, id); });
    co_await std::move(removing);
    // The count is undone by hand instead of through finish. update_message sets updating and
    // reports the change when it ends.
    running_items_.erase(key);
    --uploads_[message].running;
    co_await update_message(chat_id, message_id);
}

Task<> AttachmentsService::update_message(std::string chat_id, std::int64_t message_id) {
    const std::string message = message_key(chat_id, message_id);
    // Only one links update runs per message. A call during one sets update_again, and the running
    // loop writes again after a success, so links from uploads that finished meanwhile also go
    // out.
    if (uploads_[message].updating) {
        uploads_[message].update_again = true;
        co_return;
    }
    uploads_[message].updating = true;
    bool ok = true;
    do {
        uploads_[message].update_again = false;
        ok = co_await write_links(chat_id, message_id);
    } while (ok && uploads_[message].update_again);
    MessageUploads& uploads = uploads_[message];
    uploads.updating = false;
    // A failed write stops the loop even if update_again was set, and the message is marked
    // failed.
    if (!ok) {
        uploads.failed = true;
    }
    changed(chat_id, message_id);
}

Task<bool> AttachmentsService::write_links(const std::string& chat_id, std::int64_t message_id) {
    net::ApiContext& api = services_.api;
    std::map<std::string, std::string> links;
    // Only items that already have a url are filled in. Having none is success with nothing to
    // send.
    if (const QueuedMessage* entry = lists_.message(message_id)) {
        for (const QueuedAttachment& item : entry->media) {
            if (!item.url.empty()) {
                links[item.id] = item.url;
            }
        }
    }
    if (links.empty()) {
        co_return true;
    }
    // The chat is loaded for its keys and to know whether it is secure.
    Result<json> chat = co_await chats::load_chat(api, chat_id, false, lifetime_);
    if (!chat.has_value()) {
        co_return false;
    }
    // The message as it is now, so that what others changed (and earlier links) stay.
    json message_args{{"chat_id", chat_id}, {"message_id", message_id}};
    // The current message is loaded, so that changes made by others and links written earlier
    // stay.
    Result<json> current =
        co_await net::call(api, messages::kOneMessage, std::move(message_args), lifetime_);
    if (!current.has_value() || !current.value().is_object()) {
        if (current.is_error()) {
            log_failure(current.error(), "The message to fill in was not loaded:");
        }
        co_return false;
    }
    json content = current.value().value("content", json::object());
    const std::vector<crypto::SecureBytes> reading =
        co_await services_.keys->keys_for(chat.value());
    // Encrypted content that cannot be decrypted ends the update as failed.
    if (messages::is_encrypted(content)) {
        std::optional<json> plain = messages::decrypt_content(content, reading);
        if (!plain) {
            co_return false;
        }
        content = std::move(*plain);
    }
    if (!content.is_object() || !content.value("media", json()).is_array()) {
        co_return false;
    }
    // Media are matched by id_text. A matched item gets its url and the status "upload".
    for (json& item : content["media"]) {
        const auto link =
            item.is_object() ? links.find(id_text(item.value("id", json()))) : links.end();
        if (link != links.end()) {
            item["url"] = link->second;
            item["status"] = "upload";
        }
    }
    json sent = content;
    if (chats::is_secure(chat.value())) {
        const std::optional<crypto::SecureBytes> key =
            co_await services_.keys->key_for(chat.value());
        if (!key) {
            co_return false;  // never plain in a secure chat
        }
        sent = messages::encrypt_content(content, *key);
    }
    const std::string message = message_key(chat_id, message_id);
    // The gallery is taken out before the call and put back if the call fails.
    json gallery = std::move(uploads_[message].gallery);
    uploads_[message].gallery = json::array();
    json update_args{{"chat_id", chat_id},
                     {"message_id", message_id},
                     {"content", std::move(sent)},
                     {"not_update", true},
                     {"gallery_list", gallery}};
    Result<json> updated =
        co_await net::call(api, message_actions::kUpdateMessage, std::move(update_args), lifetime_);
    if (!updated.has_value()) {
        // The gallery entries go with the next update.
        for (json& entry : gallery) {
            uploads_[message].gallery.push_back(std::move(entry));
        }
        if (updated.is_error()) {
            log_failure(updated.error(), "The message's links were not written:");
        }
        co_return false;
    }
    // Only after a successful update are the linked items dropped from the queue.
    for (const auto& [id, link] : links) {
        lists_.drop(message_id, id);
    }
    co_await save_lists();
    json record = std::move(updated).value();
    // The returned content is decrypted when possible, otherwise left as returned. A reply without
    // content is rebuilt from the loaded message with the plain content.
    if (record.is_object() && record.contains("content")) {
        if (std::optional<json> plain = messages::decrypt_content(record["content"], reading)) {
            record["content"] = std::move(*plain);
        }
    } else {
        record = current.value();
        record["content"] = content;
    }
    if (services_.message_updated) {
        services_.message_updated(chat_id, record);
    }
    co_return true;
}

Task<> AttachmentsService::resume(std::string chat_id, json records, std::string username) {
    co_await ensure_loaded();
    if (!records.is_array()) {
        co_return;
    }
    for (const json& record : records) {
        // Only messages whose author equals username are considered. Other people's media are
        // never restarted here.
        if (!record.is_object() || text_of(record.value("author", json())) != username) {
            continue;
        }
        const auto message_id = chats::seconds_of(record.value("message_id", json()));
        const json& content = record.value("content", json::object());
        if (!message_id || !content.is_object() || !content.value("media", json()).is_array()) {
            continue;
        }
        for (const json& item : content["media"]) {
            if (item.is_object() && text_of(item.value("status", json())) == "uploading" &&
                text_of(item.value("url", json())).empty()) {
                start_item(chat_id, *message_id, id_text(item.value("id", json())));
            }
        }
    }
}

Task<Result<Done>> AttachmentsService::retry(std::string chat_id, std::int64_t message_id) {
    co_await ensure_loaded();
    // Looked up by message id alone; the chat id is not checked against the queue.
    const QueuedMessage* entry = lists_.message(message_id);
    if (!entry) {
        co_return Error{.status = 404, .message = "not found", .body = nullptr};
    }
    std::vector<std::string> ids;
    bool linked = false;
    for (const QueuedAttachment& item : entry->media) {
        if (item.url.empty()) {
            ids.push_back(item.id);
        } else {
            linked = true;
        }
    }
    // Cleared up front, so a message with nothing left to do reads "none" afterwards.
    uploads_[message_key(chat_id, message_id)].failed = false;
    for (std::string& id : ids) {
        start_item(chat_id, message_id, std::move(id));
    }
    // If some items have no url, their uploads call update_message when they finish. A message
    // with no media at all starts nothing.
    if (ids.empty() && linked) {
        // Every file went up; only the message update failed.
        spawn_detached(services_.loop,
                       [](std::weak_ptr<AttachmentsService> weak, std::string chat_id,
                          std::int64_t message_id) -> Task<> {
                           if (const auto self = weak.lock()) {
                               co_await self->update_message(std::move(chat_id), message_id);
                           }
                       }(weak_from_this(), chat_id, message_id));
    }
    co_return Done{};
}

}  // namespace corvexa::attachments
