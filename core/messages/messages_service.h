// The conversation of a chat for the page that opened it: the history decrypted with the chat
// key (derived once), the live `messages` channel consumed here (typed updates go to the UI),
// read marks, drafts, sending through the outbox and the action messages other areas post.
// Lives on the loop; shared by the bridge methods and the chats area (action messages, the
// outbox's delivery when the chat list loads).
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "attachments/attachments_service.h"
#include "base/cancellation.h"
#include "base/executor.h"
#include "base/result.h"
#include "base/task.h"
#include "base/thread_pool.h"
#include "chats/chat_keys.h"
#include "contract/messages.h"
#include "messages/message_view.h"
#include "messages/outbox.h"
#include "messages/read_marks.h"
#include "messages/serial_queue.h"
#include "net/api_context.h"
#include "net/channel_open.h"

namespace corvexa::messages {

namespace api = contract::messages;

struct MessagesServices {
    net::ApiContext& api;
    ThreadPool& pool;
    LoopExecutor loop;
    std::shared_ptr<chats::ChatKeys> keys;
    // How media links may be shown now (the media cache); none: as they are.
    Displayable displayable = {};
    // The composer's files and the upload queue; none: messages carry no files.
    std::shared_ptr<attachments::AttachmentsService> attachments = {};
    // How long the outbox waits between rounds while messages are pending.
    std::chrono::milliseconds retry_interval = std::chrono::seconds(10);
    std::chrono::milliseconds read_mark_quiet = std::chrono::milliseconds(1000);
};

class MessagesService : public std::enable_shared_from_this<MessagesService> {
  public:
    explicit MessagesService(MessagesServices services);
    MessagesService(const MessagesService&) = delete;
    MessagesService& operator=(const MessagesService&) = delete;
    MessagesService(MessagesService&&) = delete;
    MessagesService& operator=(MessagesService&&) = delete;
    ~MessagesService();

    Task<Result<api::Conversation>> open(std::string chat_id, bool fetch, std::string hash,
                                         CancellationScope scope);
    void close(const std::string& chat_id);
    // Answers the message's view after its first delivery attempt: state sent, or failed (kept
    // in the outbox), or sending while an earlier message of the chat holds it back.
    Task<Result<api::MessageView>> send(std::string chat_id, std::string text,
                                        std::optional<std::int64_t> quote_id,
                                        CancellationScope scope);
    // The files a message carries: composer attachments (by id), or else the recorded voice file.
    struct Files {
        std::vector<std::string> attachments;
        std::optional<std::string> voice_id;
    };
    Task<Result<api::MessageView>> send(std::string chat_id, std::string text,
                                        std::optional<std::int64_t> quote_id, Files files,
                                        CancellationScope scope);
    Task<Result<api::MessageView>> retry(std::string chat_id, std::string local_id);
    Task<Result<Done>> discard(std::string chat_id, std::string local_id);
    void mark_read(const std::string& chat_id, std::int64_t message_id);
    Task<Result<Done>> save_draft(std::string chat_id, std::string text);
    // Posts an action message of the user ("join_chat", "left_chat", "start_call", ...),
    // encrypted when the chat's key is derivable; refused in a secure chat without it.
    // `subject`: the member an action names instead of the user ("removed_user": the removed
    // participant's {username, fullname, avatar}).
    Task<Result<Done>> send_action(std::string chat_id, std::string action, CancellationScope scope,
                                   std::optional<nlohmann::json> subject = std::nullopt);
    // The chat's key was replaced and the stored record holds the new key map: the open
    // conversation decrypts with the new key from now on (what is sent follows the record).
    void chat_key_replaced(const std::string& chat_id);
    // Fetches one message again (a poll that changed); the open conversation takes the new
    // record and the page gets messages.changed.
    Task<Result<api::MessageView>> refresh_message(std::string chat_id, std::int64_t message_id,
                                                   CancellationScope scope);
    // Starts delivering what the outbox holds (in the background).
    void deliver_outbox();
    // The uploads of a message started, failed or ended: the open conversation shows it again.
    void uploads_changed(const std::string& chat_id, std::int64_t message_id);
    // A message's record changed outside the conversation (its links were written).
    void record_updated(const std::string& chat_id, nlohmann::json record);

    // For tests: the outbox as it is now.
    Task<std::vector<OutboxEntry>> outbox();

  private:
    struct Open;
    struct Delivery;

    Task<std::optional<crypto::SecureBytes>> key_of(const std::string& chat_id,
                                                    const nlohmann::json& chat);
    Task<> load_outbox();
    Task<> save_outbox();
    OutboxEntry* entry(const std::string& local_id);
    Task<std::map<std::string, Delivery>> delivery_round(std::optional<std::string> chat_id);
    Task<Delivery> deliver(std::string local_id);
    Task<> delivered(const OutboxEntry& entry, nlohmann::json record);
    Task<> run_retries();
    void schedule_retries();
    bool pending() const;
    Task<api::MessageView> view_of(const nlohmann::json& record,
                                   std::optional<std::string> local_id, std::string state);
    Task<api::MessageView> entry_view(const OutboxEntry& entry);
    // What a view needs from the loop: its media links as they may be shown now.
    void finish_view(api::MessageView& view) const;
    void publish_message(const std::string& chat_id, api::MessageView view);
    void on_frame(const std::weak_ptr<Open>& weak, const std::string& text);
    void handle_frame(const std::shared_ptr<Open>& open, const std::string& text,
                      bool may_follow_key);
    void take_record(const std::shared_ptr<Open>& open, nlohmann::json record);
    Task<> follow_replaced_key(std::shared_ptr<Open> open, std::string text);
    Task<> rederive_key(std::shared_ptr<Open> open);
    void close_conversation(const std::shared_ptr<Open>& open);
    Task<> reload_chat(std::shared_ptr<Open> open);
    void store_messages_soon(const std::shared_ptr<Open>& open);
    Task<> store_messages(std::shared_ptr<Open> open);
    Task<> report_read_mark(std::shared_ptr<Open> open, std::uint64_t generation);

    MessagesServices services_;
    net::WebSocketConnector connector_;
    net::ChannelContext channels_;
    CancellationScope lifetime_;
    SerialQueue queue_;
    std::optional<std::vector<OutboxEntry>> outbox_;
    bool retries_running_ = false;
    std::map<std::string, std::shared_ptr<Open>> open_;
};

}  // namespace corvexa::messages
