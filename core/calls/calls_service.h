// The calls area: the incoming-call poll of the signed-in root screen, the call history and its
// search, the call screen's modes and the updates each of its steps sends, the meeting's join and
// close (with the chat the call was started from), and the `call` channel of the open call
// screen. Lives on the loop; made once by the app and held by the bridge methods.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/cancellation.h"
#include "base/executor.h"
#include "base/result.h"
#include "base/task.h"
#include "contract/calls.h"
#include "dates/date_labels.h"
#include "net/api_context.h"
#include "net/channel_open.h"

namespace corvexa::calls {

namespace api = contract::calls;

// Posts an action message ("leave_call") into a chat.
using SendAction = std::function<Task<Result<Done>>(std::string chat_id, std::string action,
                                                    CancellationScope scope)>;

inline constexpr std::chrono::milliseconds kIncomingPollPeriod{5000};
inline constexpr std::chrono::milliseconds kChannelReopenDelay{2500};

struct CallsServices {
    net::ApiContext& api;
    LoopExecutor loop;
    SendAction send_action;
    // The meeting server's address ("https://meet.example.org"); empty: calls are not configured.
    std::string meeting_server;
    dates::CurrentMoment now = dates::system_now();
    // The call channel's waits; real time unless a test drives them.
    std::optional<net::SocketTiming> channel_timing;
};

// What the meeting frame needs for `room`, from the build's meeting server.
[[nodiscard]] api::MeetingSetup meeting_setup(std::string_view meeting_server,
                                              std::string_view room, std::string_view display_name,
                                              std::string_view email);

class CallsService : public std::enable_shared_from_this<CallsService> {
  public:
    explicit CallsService(CallsServices services);
    CallsService(const CallsService&) = delete;
    CallsService& operator=(const CallsService&) = delete;
    CallsService(CallsService&&) = delete;
    CallsService& operator=(CallsService&&) = delete;
    ~CallsService();

    // The poll runs until stop_incoming_poll or until `owner` (the calling page) is cancelled.
    void start_incoming_poll(const CancellationScope& owner);
    void stop_incoming_poll();
    void path_changed(std::string path);

    Task<Result<api::CallsHistory::Result>> history(CancellationScope scope);
    Task<Result<api::CallsSearch::Result>> search(std::string term, std::string filter,
                                                  CancellationScope scope);
    Task<Result<api::CallDetails>> details(nlohmann::json call_id, CancellationScope scope);
    Task<Result<Done>> remove(nlohmann::json call_id, CancellationScope scope);
    Task<Result<Done>> clear_history(CancellationScope scope);
    Task<std::string> new_room();

    Task<Result<api::CallScreen>> open_screen(api::CallsOpenScreen::Params address,
                                              CancellationScope scope);
    Task<Result<Done>> accept(std::string room, CancellationScope scope);
    Task<Result<Done>> decline(std::string room, CancellationScope scope);
    Task<Result<Done>> cancel(std::string room, CancellationScope scope);
    void meeting_joined(const std::string& room);
    Task<Result<std::int64_t>> meeting_closed(std::string room, CancellationScope scope);
    Task<Result<api::CallsAddParticipants::Result>> add_participants(
        std::string room, std::vector<std::string> usernames, CancellationScope scope);

    Task<Result<Done>> open_channel(std::string room, CancellationScope owner);
    void close_channel();

    Task<Result<Done>> schedule_call(std::string chat_id, CancellationScope scope);

    // The frame handler of the open call channel (public for tests of hostile frames).
    void on_call_frame(const std::string& room, const std::string& text) const;

  private:
    Task<> poll_incoming(CancellationScope scope);
    Task<Result<Done>> send_update(const std::string& room, nlohmann::json update,
                                   CancellationScope scope);
    Task<std::string> label_of(const std::vector<std::string>& others, CancellationScope scope);
    Task<> leave_linked_chat(const std::string& room, CancellationScope scope);

    CallsServices services_;
    net::WebSocketConnector connector_;
    net::ChannelContext channels_;

    std::optional<CancellationScope> poll_;
    CancelRegistration poll_owner_gone_;
    std::string path_;
    // Rooms the poll has announced, oldest first: a ringing call is announced once.
    std::deque<std::string> announced_;

    // The call screen's state per room: the other participants and the meeting's join time.
    std::map<std::string, std::vector<std::string>, std::less<>> others_;
    std::map<std::string, dates::Moment, std::less<>> joined_;
    // The room of the call started from a chat (stored_system_call_chat_id names the chat).
    std::optional<std::string> chat_linked_room_;

    struct OpenChannel {
        std::string room;
        net::ChannelSocket socket;
        CancelRegistration owner_gone;
    };
    std::optional<OpenChannel> channel_;
};

}  // namespace corvexa::calls
