// The upload queue's two stored lists (storedAttachments): the local attachments of each sent
// message still to upload (stored_attachments) and the position each upload reached
// (stored_attachments_chunk). Both are stored as JSON texts. Reading takes whatever the store
// holds: anything that is not a well-formed entry is left out, entries of other kinds (posts,
// keyed by blog_id) are kept as they are, and an absent or unreadable value is an empty list.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace corvexa::attachments {

struct QueuedFile {
    std::string name;
    std::string type;  // the MIME type
    std::int64_t size = 0;
    friend bool operator==(const QueuedFile&, const QueuedFile&) = default;
};

// A local attachment: written with chunks_list = [0 .. chunks - 1].
struct QueuedAttachment {
    std::string id;
    std::string type;  // image, video, audio or file
    std::string url;
    std::int64_t chunks = 0;
    QueuedFile file;
    friend bool operator==(const QueuedAttachment&, const QueuedAttachment&) = default;
};

struct QueuedMessage {
    std::int64_t message_id = 0;
    std::vector<QueuedAttachment> media;
    friend bool operator==(const QueuedMessage&, const QueuedMessage&) = default;
};

// The index of the last chunk the server accepted (0 before any) and the upload id it gave for
// the first chunk (written as id_chunk_file, empty before).
struct ChunkPosition {
    std::string id;
    std::int64_t chunk_num = 0;
    std::string upload_id;
    friend bool operator==(const ChunkPosition&, const ChunkPosition&) = default;
};

struct QueuedPositions {
    std::int64_t message_id = 0;
    std::vector<ChunkPosition> media;
    friend bool operator==(const QueuedPositions&, const QueuedPositions&) = default;
};

struct UploadLists {
    std::vector<QueuedMessage> messages;
    std::vector<QueuedPositions> positions;
    // Entries that are not a message's (a post's, keyed by blog_id), written back unchanged.
    nlohmann::json other_messages = nlohmann::json::array();
    nlohmann::json other_positions = nlohmann::json::array();

    [[nodiscard]] QueuedMessage* message(std::int64_t message_id);
    [[nodiscard]] QueuedAttachment* attachment(std::int64_t message_id, const std::string& id);
    [[nodiscard]] ChunkPosition* position(std::int64_t message_id, const std::string& id);
    // Appends the message's entries (replacing earlier ones of the same message), each
    // attachment at chunk_num 0 without an upload id.
    void add(QueuedMessage message);
    // Drops the attachment and its position, and the message's entries once they are empty.
    void drop(std::int64_t message_id, const std::string& id);
    // Drops both of the message's entries.
    void forget(std::int64_t message_id);
    // Every attachment id either list names.
    [[nodiscard]] std::vector<std::string> ids() const;
};

// The stored values (JSON texts, or the lists themselves); null for an absent one.
[[nodiscard]] UploadLists read_upload_lists(const nlohmann::json& stored_attachments,
                                            const nlohmann::json& stored_chunks);
// The values to store: the lists as JSON texts.
[[nodiscard]] std::string write_attachments(const UploadLists& lists);
[[nodiscard]] std::string write_positions(const UploadLists& lists);

}  // namespace corvexa::attachments
