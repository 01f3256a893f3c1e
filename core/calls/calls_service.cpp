/*
 * Runs the calls area against the calls service. A background poll announces each new incoming
 * call once. The history and search are turned into rows, with the history grouped by day. The
 * call screen is opened, each of its steps sends an update to the call record, and a socket
 * channel reports when the current room's call has ended. The per-room maps others_ (the other
 * participants) and joined_ (the join time) are filled by open_screen and meeting_joined and
 * emptied by decline, cancel and meeting_closed. chat_linked_room_ ties one room to the stored
 * chat id until leave_linked_chat runs. The poll and the callbacks of the channel and of
 * cancellation check a weak pointer to the service first.
 */
#include "calls/calls_service.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "base/bounded_json.h"
#include "base/event_loop.h"
#include "base/failure.h"
#include "base/log.h"
#include "calls/call_rules.h"
#include "calls/calls_endpoints.h"
#include "calls/meeting_options.h"
#include "chats/chats_service.h"
#include "crypto/random.h"
#include "dates/current_labels.h"
#include "messages/messages_endpoints.h"
#include "net/channel_catalogue.h"
#include "net/endpoint.h"
#include "push/push_endpoints.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"
#include "store/keys/collections.h"
#include "store/keys/system.h"

namespace corvexa::calls {
namespace {

using nlohmann::json;
using store::Record;
namespace account = store::keys::account;

// At most this many announced rooms are remembered: far more than can ring at once.
constexpr std::size_t kAnnouncedRooms = 32;
// The one channel name used for every call room. The room itself is matched inside each frame by
// on_call_frame.
constexpr std::string_view kCallChannel = "call";

// Gives an empty string when the stored value is missing or is not a string, so callers see an
// unknown user name as "".
Task<std::string> stored_text(store::Store& store, Record record, std::string_view key) {
    const json value = co_await store.get(record, key);
    co_return value.is_string() ? value.get<std::string>() : std::string();
}

// Gives an empty string for a non-object, a missing field or a non-string value. This lets it read
// JSON from the network without throwing.
std::string text_of(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A uniform fraction in [0, 1) from the CSPRNG: 53 random bits.
double random_fraction() {
    std::array<std::uint8_t, 8> bytes{};
    crypto::fill_random(bytes);
    // Shifting right by 11 keeps the top 53 bits, which a double holds exactly. Dividing by 2^53
    // gives a value below 1; for example, all bits set gives 1 - 2^-53.
    const auto bits = std::bit_cast<std::uint64_t>(bytes) >> 11U;
    return static_cast<double>(bits) / static_cast<double>(std::uint64_t{1} << 53U);
}

std::int64_t epoch_milliseconds(const dates::Moment& moment) {
    return moment.time_since_epoch().count();
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        out.append(out.empty() ? "" : ",").append(name);
    }
    return out;
}

Error invalid(std::string_view field) {
    // Made locally, with no request sent: status 0 and no body. The field named is the bridge
    // parameter's name, for example invalid("roomName").
    return Error{.status = 0, .message = "invalid params: " + std::string(field), .body = nullptr};
}

// The display name and e-mail address the meeting shows the user by.
struct OwnIdentity {
    std::string username;
    std::string display_name;
    std::string email;
};

// Account fields that are missing read as empty. The meeting's display name is built by
// meeting_display_name from the user name and both names.
Task<OwnIdentity> own_identity(store::Store& store) {
    OwnIdentity own;
    own.username = co_await stored_text(store, Record::Account, account::kUsername);
    const std::string first = co_await stored_text(store, Record::Account, account::kFirstName);
    const std::string last = co_await stored_text(store, Record::Account, account::kLastName);
    own.display_name = meeting_display_name(own.username, first, last);
    own.email = co_await stored_text(store, Record::Account, account::kMainEmail);
    co_return own;
}

// A user's profile: fetched, else the one stored earlier; null when neither is known.
Task<json> profile_of(net::ApiContext& api, const std::string& username, CancellationScope scope) {
    // A successful answer that is an object refreshes the stored copy and is returned. A failure
    // is logged, and an answer that is not an object is ignored. In both cases the stored copy is
    // used if it is an object.
    const std::string key = store::keys::account_user_key(username);
    json args{{"username", username}};
    Result<json> fetched = co_await net::call(api, messages::kUserProfile, std::move(args), scope);
    if (fetched.has_value() && fetched.value().is_object()) {
        co_await api.store.set(Record::Account, key, fetched.value());
        co_return std::move(fetched).value();
    }
    if (fetched.is_error()) {
        log_failure(fetched.error(), "A call participant's profile was not loaded:");
    }
    json stored = co_await api.store.get(Record::Account, key);
    co_return stored.is_object() ? stored : json();
}

std::string domain_of(std::string_view server) {
    if (const auto scheme = server.find("://"); scheme != std::string_view::npos) {
        server.remove_prefix(scheme + 3);
    }
    return std::string(server.substr(0, server.find('/')));
}

// A chat member as the event editor takes them: the user name and the avatar as an image.
json schedule_participant(const std::string& username, const std::string& avatar) {
    return {{"username", username}, {"image", {{"base64String", avatar}}}};
}

}  // namespace

api::MeetingSetup meeting_setup(std::string_view meeting_server, std::string_view room,
                                std::string_view display_name, std::string_view email) {
    // Trailing slashes are trimmed so the script URL never gets a double slash. An empty server,
    // or one made only of slashes, leaves the setup unconfigured with every field empty.
    std::string server(meeting_server);
    while (!server.empty() && server.back() == '/') {
        server.pop_back();
    }
    if (server.empty()) {
        return api::MeetingSetup{
            .configured = false, .domain = {}, .script_url = {}, .options = {}};
    }
    // The domain and the script URL both come from the trimmed server. The script is looked up at
    // its root as external_api.js.
    return api::MeetingSetup{.configured = true,
                             .domain = domain_of(server),
                             .script_url = server + "/external_api.js",
                             .options = meeting_options(room, display_name, email)};
}

// channels_ is built from services_ and connector_. This holds only if both are initialised first,
// which follows their order of declaration.
CallsService::CallsService(CallsServices services)
    : services_(std::move(services)),
      connector_(services_.api.http.tls()),
      channels_{.api = services_.api, .connector = connector_} {
    // A timing that is given replaces the default. The reopen delay set below still overrides its
    // draw_min_delay.
    if (services_.channel_timing) {
        channels_.timing = *services_.channel_timing;
    }
    // The call screen's channel comes back 2.5 s after it closed (longer after repeated failures).
    channels_.timing.draw_min_delay = [] { return kChannelReopenDelay; };
}

// Stops the poll and closes any open channel before the members are destroyed.
CallsService::~CallsService() {
    stop_incoming_poll();
    close_channel();
}

// ---------------------------------------------------------------------------------------------
// The incoming-call poll

void CallsService::start_incoming_poll(const CancellationScope& owner) {
    // A poll that is running (its scope not cancelled) is kept, so repeated calls still run only
    // one poll. A cancelled poll is replaced.
    if (poll_ && !poll_->cancelled()) {
        return;
    }
    poll_ = owner.child();
    // When the owner's scope is cancelled, poll_ is dropped, so the next start begins a new poll.
    // Assigning here replaces any earlier owner's registration.
    poll_owner_gone_ = owner.on_cancel([weak = weak_from_this()] {
        if (const auto service = weak.lock()) {
            service->poll_.reset();
        }
    });
    // The coroutine gets its own copy of the scope. It is spawned detached and ends only when the
    // scope is cancelled or the service is gone.
    spawn_detached(services_.loop, poll_incoming(*poll_));
}

void CallsService::stop_incoming_poll() {
    if (poll_) {
        // Cancelling the scope makes the poll's pending sleep report Cancelled, which ends its
        // loop. Dropping the registration keeps the old owner's cancel from touching poll_.
        poll_->cancel();
    }
    poll_.reset();
    poll_owner_gone_ = {};
}

void CallsService::path_changed(std::string path) {
    path_ = std::move(path);
}

Task<> CallsService::poll_incoming(CancellationScope scope) {
    const std::weak_ptr<CallsService> weak = weak_from_this();
    net::ApiContext& api = services_.api;
    for (;;) {
        // Each round sleeps kIncomingPollPeriod first. A cancelled sleep ends the poll.
        if (co_await api.sleep(kIncomingPollPeriod, scope) == SleepOutcome::Cancelled) {
            co_return;
        }
        // While the path is held, a round is skipped without a request, but the loop keeps
        // running.
        if (weak.expired() || incoming_poll_held(path_)) {
            continue;
        }
        Result<json> answer = co_await net::call(api, kIncomingCalls, nullptr, scope);
        // Cancellation, or the service's destruction while the request ran, ends the poll before
        // any member is touched.
        if (scope.cancelled() || weak.expired()) {
            co_return;
        }
        if (answer.is_error()) {
            debug_log(answer.error().message, "The incoming-call poll failed:");
            continue;
        }
        // A result with neither an error nor a value carries nothing to announce.
        if (!answer.has_value()) {
            continue;
        }
        // The user name is read again every round, so a change of account is picked up.
        const std::string username =
            co_await stored_text(api.store, Record::Account, account::kUsername);
        const std::optional<IncomingCall> call = incoming_call(answer.value(), username);
        // Held meanwhile (the user moved onto the call screen): nothing is announced.
        if (!call || incoming_poll_held(path_) ||
            std::ranges::find(announced_, call->crn) != announced_.end()) {
            continue;
        }
        // Only the last kAnnouncedRooms rooms are kept, with the oldest dropped first. A room
        // pushed out can be announced again if the server still returns it.
        announced_.push_back(call->crn);
        if (announced_.size() > kAnnouncedRooms) {
            announced_.pop_front();
        }
        api.publish_update(api::CallsIncomingUpdate{.from = call->from, .crn = call->crn});
    }
}

// ---------------------------------------------------------------------------------------------
// The history and the search

Task<Result<api::CallsHistory::Result>> CallsService::history(CancellationScope scope) {
    net::ApiContext& api = services_.api;
    Result<json> answer = co_await net::call(api, kCallHistory, nullptr, scope);
    // Any result without a value, whether an error or empty, is passed on as the failure.
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    const std::string username =
        co_await stored_text(api.store, Record::Account, account::kUsername);
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    api::CallsHistory::Result result{
        .days = history_days(net::response_list(answer.value()), username, labels)};
    // The stored history is the days array of the result's JSON. It is overwritten on each
    // successful load.
    co_await api.store.set(Record::Calls, store::keys::calls::kHistory, json(result)["days"]);
    co_return result;
}

Task<Result<api::CallsSearch::Result>> CallsService::search(std::string term, std::string filter,
                                                            CancellationScope scope) {
    // A term that is empty or made only of spaces, tabs and line breaks returns no rows without a
    // request.
    if (term.find_first_not_of(" \t\r\n") == std::string::npos) {
        co_return api::CallsSearch::Result{};
    }
    net::ApiContext& api = services_.api;
    json args{{"search_term", std::move(term)}};
    Result<json> answer = co_await net::call(api, kSearchCallHistory, std::move(args), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    const std::string username =
        co_await stored_text(api.store, Record::Account, account::kUsername);
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    api::CallsSearch::Result result;
    // The filter is applied here, after the server's search. Only records whose kind passes it
    // become rows, in the server's order.
    for (const json& record : net::response_list(answer.value())) {
        if (passes_filter(call_kind(record), filter)) {
            result.rows.push_back(call_row(record, username, labels, RowMenu::search));
        }
    }
    co_return result;
}

Task<Result<api::CallDetails>> CallsService::details(json call_id, CancellationScope scope) {
    net::ApiContext& api = services_.api;
    json args{{"call_id", std::move(call_id)}};
    Result<json> answer = co_await net::call(api, kCallRecord, std::move(args), scope);
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    const std::string username =
        co_await stored_text(api.store, Record::Account, account::kUsername);
    const dates::DateLabels labels = co_await dates::current_date_labels(api.store);
    const json& record = answer.value();
    // The row supplies the kind, time and duration label. Its time is treated as seconds since the
    // epoch and turned back into a moment for the full date label.
    const api::CallRow row = call_row(record, username, labels, RowMenu::history);
    api::CallDetails details{.kind = row.kind,
                             .time_label = labels.full_date_time(
                                 dates::moment_of_seconds(static_cast<double>(row.time))),
                             .duration_label = row.duration_label,
                             .participants = {}};
    // Participants come from participants_users_data. Entries without a user name are skipped, and
    // the user's own entry gets is_self.
    const json& people = record.is_object() && record.contains("participants_users_data")
                             ? record["participants_users_data"]
                             : json();
    if (people.is_array()) {
        for (const json& person : people) {
            const std::string name = text_of(person, "username");
            if (!name.empty()) {
                details.participants.push_back({.username = name,
                                                .fullname = text_of(person, "fullname"),
                                                .avatar = text_of(person, "user_avatar"),
                                                .is_self = name == username});
            }
        }
    }
    co_return details;
}

Task<Result<Done>> CallsService::remove(json call_id, CancellationScope scope) {
    json args{{"call_id", std::move(call_id)}};
    Result<json> removed =
        co_await net::call(services_.api, kDeleteCallRecord, std::move(args), scope);
    if (!removed.has_value()) {
        co_return failure(removed);
    }
    co_return Done{};
}

Task<Result<Done>> CallsService::clear_history(CancellationScope scope) {
    Result<json> cleared = co_await net::call(services_.api, kClearCallHistory, nullptr, scope);
    if (!cleared.has_value()) {
        co_return failure(cleared);
    }
    // The stored history is removed only after the server has confirmed the clear. A failed clear
    // keeps it.
    co_await services_.api.store.remove(Record::Calls, store::keys::calls::kHistory);
    co_return Done{};
}

Task<std::string> CallsService::new_room() {
    const std::string username =
        co_await stored_text(services_.api.store, Record::Account, account::kUsername);
    co_return room_name(epoch_milliseconds(services_.now()), username, random_fraction());
}

// ---------------------------------------------------------------------------------------------
// The call screen

Task<std::string> CallsService::label_of(const std::vector<std::string>& others,
                                         CancellationScope scope) {
    // Profiles are fetched one after another, one request per participant. A profile that is
    // unknown leaves both names empty, so the label falls back to "@" + user name.
    std::vector<LabelPerson> people;
    for (const std::string& name : others) {
        const json profile = co_await profile_of(services_.api, name, scope);
        people.push_back({.username = name,
                          .first_name = text_of(profile, "first_name"),
                          .last_name = text_of(profile, "last_name")});
    }
    co_return participant_label(people);
}

Task<Result<api::CallScreen>> CallsService::open_screen(api::CallsOpenScreen::Params params,
                                                        CancellationScope scope) {
    net::ApiContext& api = services_.api;
    const CallAddress address{
        .from = params.from, .to = params.to, .crn = params.crn, .users = params.users};
    const OwnIdentity own = co_await own_identity(api.store);
    const AddressMode mode = address_mode(address);
    api::CallScreen screen;
    // With no usable address, the screen gets mode "none" and a meeting setup for an empty room.
    // It gets no room name, others or label.
    if (mode == AddressMode::none) {
        screen.mode = "none";
        screen.meeting = meeting_setup(services_.meeting_server, "", own.display_name, own.email);
        co_return screen;
    }
    screen.others = other_participants(address, own.username);
    if (mode == AddressMode::incoming) {
        // The ringing view: nothing is sent until the user accepts or declines.
        screen.mode = "incoming";
        // address_mode gives incoming only when both from and crn are present, so both
        // dereferences hold.
        screen.room_name = *address.crn;
        const std::string& caller = *address.from;
        const json profile = co_await profile_of(api, caller, scope);
        const std::string first = text_of(profile, "first_name");
        const std::string last = text_of(profile, "last_name");
        // The full name is filled only when both names are known; otherwise it is empty.
        screen.caller = api::CallPerson{
            .username = caller,
            .fullname = first.empty() || last.empty() ? std::string() : first + " " + last,
            .avatar = text_of(profile, "avatar"),
            .is_self = false};
    } else if (mode == AddressMode::outgoing) {
        // The crn given is replaced by a fresh room name.
        screen.mode = "outgoing";
        // A new name is made even when the address carried a crn. An empty callee list fails after
        // that, and nothing is sent.
        screen.room_name =
            room_name(epoch_milliseconds(services_.now()), own.username, random_fraction());
        if (screen.others.empty()) {
            co_return invalid("to");
        }
        // The push and the record are each sent on a best-effort basis. A failure is logged, and
        // the screen still opens.
        json push{{"external_id", screen.others}, {"room_name", screen.room_name}};
        const Result<json> pushed = co_await net::call(api, push::kNewCall, std::move(push), scope);
        if (pushed.is_error()) {
            log_failure(pushed.error(), "The new-call notification was not sent:");
        }
        json record{{"call_record_name", screen.room_name}, {"participants", screen.others}};
        const Result<json> added =
            co_await net::call(api, kAddCallRecord, std::move(record), scope);
        if (added.is_error()) {
            log_failure(added.error(), "The call record was not added:");
        }
        // A call started from a chat: the chat gets "leave_call" when this room's meeting closes.
        const std::string chat_id =
            co_await stored_text(api.store, Record::SystemData, store::keys::system::kCallChatId);
        // A non-empty stored chat id links only this room. An empty id clears any earlier link.
        chat_linked_room_ =
            chat_id.empty() ? std::nullopt : std::optional<std::string>(screen.room_name);
    } else {
        screen.mode = "rejoin";
        screen.room_name = *address.crn;
    }
    // Replaces any earlier list for the same room, for example on a rejoin. add_participants reads
    // it later.
    others_[screen.room_name] = screen.others;
    screen.label = co_await label_of(screen.others, scope);
    screen.meeting =
        meeting_setup(services_.meeting_server, screen.room_name, own.display_name, own.email);
    co_return screen;
}

Task<Result<Done>> CallsService::send_update(const std::string& room, json update,
                                             CancellationScope scope) {
    // An empty room fails without any request.
    if (room.empty()) {
        co_return invalid("roomName");
    }
    // The room is sent as call_record_name, which is also the key in kUpdateCall's path.
    update["call_record_name"] = room;
    Result<json> sent = co_await net::call(services_.api, kUpdateCall, std::move(update), scope);
    if (!sent.has_value()) {
        // Only an error is logged. A result that is neither an error nor a value still fails.
        if (sent.is_error()) {
            log_failure(sent.error(), "A call update was not sent:");
        }
        co_return failure(sent);
    }
    co_return Done{};
}

Task<Result<Done>> CallsService::accept(std::string room, CancellationScope scope) {
    // Relies on call_update giving a value for accept. The same holds for decline, cancel and
    // close below.
    co_return co_await send_update(room, *call_update(CallStep::accept), std::move(scope));
}

Task<Result<Done>> CallsService::decline(std::string room, CancellationScope scope) {
    // The participants are forgotten before the update is sent, so they are gone even if the
    // update fails.
    others_.erase(room);
    co_return co_await send_update(room, *call_update(CallStep::decline), std::move(scope));
}

Task<Result<Done>> CallsService::cancel(std::string room, CancellationScope scope) {
    others_.erase(room);
    joined_.erase(room);
    // The linked chat is dealt with before the update. A failed update does not undo that.
    co_await leave_linked_chat(room, scope);
    co_return co_await send_update(room, *call_update(CallStep::cancel), std::move(scope));
}

void CallsService::meeting_joined(const std::string& room) {
    // A second join of the same room replaces the time, so the duration counts from the last join.
    // An empty room is ignored.
    if (!room.empty()) {
        joined_.insert_or_assign(room, services_.now());
    }
}

// The chat the call was started from gets "leave_call" and the link is forgotten. A link left
// by a call of another room (one whose screen never closed) is forgotten without a message.
Task<> CallsService::leave_linked_chat(const std::string& room, CancellationScope scope) {
    net::ApiContext& api = services_.api;
    const std::string chat_id =
        co_await stored_text(api.store, Record::SystemData, store::keys::system::kCallChatId);
    // The link is reset before chat_id is checked, so it is cleared even when no chat id is
    // stored.
    const bool linked = chat_linked_room_ && *chat_linked_room_ == room;
    if (linked) {
        chat_linked_room_.reset();
    }
    if (chat_id.empty()) {
        co_return;
    }
    // The stored chat id is removed whenever it is present, linked or not. This way it cannot be
    // used for a later room.
    co_await api.store.remove(Record::SystemData, store::keys::system::kCallChatId);
    if (!linked || !services_.send_action) {
        co_return;
    }
    // A failed send is only logged, so leaving the chat never fails the close or the cancel.
    const Result<Done> sent = co_await services_.send_action(chat_id, "leave_call", scope);
    if (sent.is_error()) {
        log_failure(sent.error(), "The leave_call message was not sent:");
    }
}

Task<Result<std::int64_t>> CallsService::meeting_closed(std::string room, CancellationScope scope) {
    std::optional<dates::Moment> joined;
    // The join time is taken and erased, so a second close of the room gives a duration of 0.
    if (const auto found = joined_.find(room); found != joined_.end()) {
        joined = found->second;
        joined_.erase(found);
    }
    others_.erase(room);
    const std::int64_t duration = meeting_duration(joined, services_.now());
    co_await leave_linked_chat(room, scope);
    Result<Done> sent =
        co_await send_update(room, *call_update(CallStep::close, duration), std::move(scope));
    if (!sent.has_value()) {
        co_return failure(sent);
    }
    co_return duration;
}

Task<Result<api::CallsAddParticipants::Result>> CallsService::add_participants(
    std::string room, std::vector<std::string> usernames, CancellationScope scope) {
    net::ApiContext& api = services_.api;
    if (room.empty()) {
        co_return invalid("roomName");
    }
    const std::string own = co_await stored_text(api.store, Record::Account, account::kUsername);
    // For a room that is unknown, this creates an empty list. The user, empty names, names already
    // present and repeats are not added.
    std::vector<std::string>& others = others_[room];
    std::vector<std::string> added;
    for (std::string& name : usernames) {
        if (!name.empty() && name != own && std::ranges::find(others, name) == others.end() &&
            std::ranges::find(added, name) == added.end()) {
            added.push_back(std::move(name));
        }
    }
    if (!added.empty()) {
        json push{{"external_id", added}, {"room_name", room}};
        Result<json> pushed = co_await net::call(api, push::kNewCall, std::move(push), scope);
        if (!pushed.has_value()) {
            if (pushed.is_error()) {
                log_failure(pushed.error(), "The new-call notification was not sent:");
            }
            // When the push fails, nothing is added to others_.
            co_return failure(pushed);
        }
        // Looked up again: the screen may have closed meanwhile.
        std::vector<std::string>& current = others_[room];
        for (std::string& name : added) {
            if (std::ranges::find(current, name) == current.end()) {
                current.push_back(std::move(name));
            }
        }
    }
    // Copied because label_of awaits, and others_ may change during that time.
    std::vector<std::string> now = others_[room];
    std::string label = co_await label_of(now, scope);
    co_return api::CallsAddParticipants::Result{.others = std::move(now),
                                                .label = std::move(label)};
}

// ---------------------------------------------------------------------------------------------
// The call channel

void CallsService::on_call_frame(const std::string& room, const std::string& text) const {
    if (net::is_control_frame(text)) {
        return;
    }
    // A frame from the network: only element 0's room_name and is_ended are looked at.
    const std::optional<json> frame = parse_untrusted_json(text);
    if (!frame || !frame->is_array() || frame->empty() || !frame->front().is_object()) {
        return;
    }
    const json& first = frame->front();
    const auto ended = first.find("is_ended");
    // Only is_ended set to the boolean true, for this channel's room, publishes an update. A
    // string "true" or another room's frame is ignored.
    if (text_of(first, "room_name") != room || ended == first.end() || !ended->is_boolean() ||
        !ended->get<bool>()) {
        return;
    }
    services_.api.publish_update(api::CallsEndedUpdate{.room_name = room});
}

Task<Result<Done>> CallsService::open_channel(std::string room, CancellationScope owner) {
    if (room.empty()) {
        co_return invalid("roomName");
    }
    // Any open channel is closed first, and again after the await. Another open_channel may have
    // finished meanwhile, and only the newest one is kept.
    close_channel();
    net::ChannelRequest request{.name = std::string(kCallChannel)};
    net::ChannelHandlers handlers{
        .on_message = [weak = weak_from_this(), room](const std::string& text) {
            if (const auto service = weak.lock()) {
                service->on_call_frame(room, text);
            }
        }};
    // The socket belongs to a scope of its own, ended by closeChannel or by the calling page.
    CancellationScope socket_scope = owner.child();
    Result<net::ChannelSocket> opened = co_await net::open_channel(
        channels_, std::move(request), std::move(handlers), socket_scope);
    if (!opened.has_value()) {
        // On failure the socket's scope is cancelled, so nothing is left tied to the owner.
        socket_scope.cancel();
        co_return failure(opened);
    }
    close_channel();
    // When the owner's scope ends, the channel is dropped only if it still belongs to this room. A
    // later room's channel survives it.
    CancelRegistration gone = owner.on_cancel([weak = weak_from_this(), room] {
        if (const auto service = weak.lock();
            service && service->channel_ && service->channel_->room == room) {
            service->channel_.reset();
        }
    });
    // The registration lives inside channel_, so dropping the channel also drops its hook on the
    // owner.
    channel_.emplace(OpenChannel{.room = std::move(room),
                                 .socket = std::move(opened).value(),
                                 .owner_gone = std::move(gone)});
    co_return Done{};
}

void CallsService::close_channel() {
    if (channel_) {
        // The socket is closed explicitly before the record is dropped.
        channel_->socket.close();
        channel_.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Scheduling a chat's call

Task<Result<Done>> CallsService::schedule_call(std::string chat_id, CancellationScope scope) {
    net::ApiContext& api = services_.api;
    if (chat_id.empty()) {
        co_return invalid("chatId");
    }
    Result<json> members = co_await chats::load_participants(api, chat_id, false, scope);
    if (!members.has_value()) {
        co_return failure(members);
    }
    json participants = json::array();
    if (members.value().is_array()) {
        for (const json& member : members.value()) {
            // Members without a "user" name are skipped. The avatar comes from user_data when
            // present; otherwise it is empty.
            const std::string name = text_of(member, "user");
            if (name.empty()) {
                continue;
            }
            const json& data = member.contains("user_data") ? member["user_data"] : json();
            participants.push_back(schedule_participant(name, text_of(data, "avatar")));
        }
    }
    json handed_over = json::object();
    handed_over["chat_id"] = chat_id;
    handed_over["participants"] = std::move(participants);
    // The chat id and members are stored under the chats' schedule-call key. No request is made to
    // schedule anything.
    co_await api.store.set(Record::Chats, store::keys::chats::kScheduleCall, handed_over);
    co_return Done{};
}

}  // namespace corvexa::calls
