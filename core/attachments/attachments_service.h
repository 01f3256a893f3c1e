// Attachments: the files kept for each chat's composer (chunk files named by the attachment's id,
// written as the UI hands them over), the files of messages being sent, and the upload queue
// that takes each sent message's files to the storage server chunk by chunk, resumes at the
// saved chunk after a restart and then writes the links into the message.
//
// Lives on the loop. File work runs on a one-thread pool of its own, so that the operations on
// the chunk files keep the order in which they were asked for (a replacement never races an
// earlier write).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "attachments/attachment_rules.h"
#include "attachments/queue_lists.h"
#include "base/cancellation.h"
#include "base/executor.h"
#include "base/result.h"
#include "base/task.h"
#include "base/thread_pool.h"
#include "chats/chat_keys.h"
#include "contract/attachments.h"
#include "messages/serial_queue.h"
#include "net/api_context.h"

namespace corvexa::attachments {

namespace api = contract::attachments;

struct AttachmentsServices {
    net::ApiContext& api;
    LoopExecutor loop;
    std::shared_ptr<chats::ChatKeys> keys;
    std::filesystem::path data_dir;
    // Unix milliseconds (the attachments' ids).
    std::function<std::int64_t()> now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The local time the voice file is named after.
    std::function<std::tm()> local_time = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    };
    // The pauses before a failed chunk post is tried again.
    std::vector<std::chrono::milliseconds> chunk_retry_pauses = {
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};
    // A message's record after its links were written (content decrypted).
    std::function<void(const std::string& chat_id, const nlohmann::json& record)> message_updated;
    // A message's uploads started, failed or ended (its view's uploadState changed).
    std::function<void(const std::string& chat_id, std::int64_t message_id)> state_changed;
};

// "attachment not ready" and the like: what send refuses with.
inline constexpr std::string_view kNotReady = "attachment not ready";
inline constexpr std::string_view kVoiceUploadFailed = "voice upload failed";

class AttachmentsService : public std::enable_shared_from_this<AttachmentsService> {
  public:
    explicit AttachmentsService(AttachmentsServices services);
    AttachmentsService(const AttachmentsService&) = delete;
    AttachmentsService& operator=(const AttachmentsService&) = delete;
    AttachmentsService(AttachmentsService&&) = delete;
    AttachmentsService& operator=(AttachmentsService&&) = delete;
    ~AttachmentsService();

    // The composer.
    Task<Result<api::LocalAttachment>> add(std::string chat_id, std::string name,
                                           std::string mime_type, std::int64_t size, bool voice);
    Task<Result<api::LocalAttachment>> write_chunk(std::string chat_id, std::string id,
                                                   std::int64_t index, std::string data);
    Task<Result<api::LocalAttachment>> replace(std::string chat_id, std::string id,
                                               std::string name, std::string mime_type,
                                               std::int64_t size);
    Task<Result<Done>> remove(std::string chat_id, std::string id);
    Task<api::ComposerAttachments> composer(std::string chat_id);

    // Sending. The media items a message with these composer attachments carries
    // ({id, type, status "uploading"}), or kNotReady when one is not kept or not whole. The
    // attachments leave the composer and are kept for the message under `local_id` (the
    // outbox's id) until it is created or discarded; kept across restarts.
    Task<Result<nlohmann::json>> hold_for_send(std::string chat_id, std::vector<std::string> ids,
                                               std::string local_id);
    // The outbox created the message: its held attachments join the upload queue and the
    // uploads start.
    Task<> message_created(std::string local_id, std::string chat_id, nlohmann::json record);
    // The outbox gave the message up: its held attachments and their files go.
    Task<> message_discarded(std::string local_id);
    // Uploads the recorded voice file with the single-file upload; its link. On success the
    // file goes; on failure (kVoiceUploadFailed) it stays in the composer.
    Task<Result<std::string>> upload_voice(std::string chat_id, std::string id,
                                           CancellationScope scope);

    // The user's own messages of an opened conversation: every item still uploading whose file
    // this device holds in its queue is resumed (at its saved chunk). Items it does not hold
    // are left as they are.
    Task<> resume(std::string chat_id, nlohmann::json records, std::string username);
    // Starts the failed uploads of one of the user's messages again.
    Task<Result<Done>> retry(std::string chat_id, std::int64_t message_id);
    // "none", "running" or "failed".
    [[nodiscard]] std::string upload_state(const std::string& chat_id,
                                           std::int64_t message_id) const;

    // For tests: the queue as stored now, and whether any upload is running.
    Task<UploadLists> lists();
    [[nodiscard]] bool busy() const;

  private:
    struct Kept;
    struct MessageUploads;

    Task<> ensure_loaded();
    Task<> save_lists();
    Task<> save_held();
    Kept* kept(const std::string& chat_id, const std::string& id);
    api::LocalAttachment view_of(const Kept& kept) const;
    void start_item(std::string chat_id, std::int64_t message_id, std::string id);
    Task<> upload_item(std::string chat_id, std::int64_t message_id, std::string id);
    Task<> update_message(std::string chat_id, std::int64_t message_id);
    Task<bool> write_links(const std::string& chat_id, std::int64_t message_id);
    void set_failed(const std::string& chat_id, std::int64_t message_id);
    void changed(const std::string& chat_id, std::int64_t message_id);
    template <class Work>
    auto on_files(Work work);

    AttachmentsServices services_;
    ThreadPool files_{1};
    std::filesystem::path folder_;
    CancellationScope lifetime_;
    UniqueIds ids_;
    bool loaded_ = false;
    messages::SerialQueue loading_;
    UploadLists lists_;
    // Composer attachments per chat, in the order picked (the voice file among them, marked).
    std::map<std::string, std::vector<Kept>> composer_;
    // Attachments of messages in the outbox, by its local id.
    std::map<std::string, std::pair<std::string, std::vector<QueuedAttachment>>> held_;
    // Per "chat/message": the running uploads, the failed flag, the pending gallery entries and
    // whether an update of the message runs.
    std::map<std::string, MessageUploads> uploads_;
    std::set<std::string> running_items_;
};

}  // namespace corvexa::attachments
